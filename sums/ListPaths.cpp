/*
 * Converts between file paths and the names a list holds, working on the paths lexically.
 */
#include "sums/ListPaths.h"

#include "platform/PathNames.h"

namespace fs = std::filesystem;

std::string NameInList(const fs::path& listPath, const fs::path& file) {
    const fs::path folder = fs::absolute(listPath).lexically_normal().parent_path();
    const fs::path absolute = fs::absolute(file).lexically_normal();
    const fs::path relative = absolute.lexically_relative(folder);
    // An empty result or one starting with ".." means the file is not below the list's folder.
    // Example: list /a/b/SUMS and file /a/c/x give ../c/x, so /a/c/x is written.
    if (relative.empty() || *relative.begin() == "..")
        return GenericNameOfPath(absolute);
    return GenericNameOfPath(relative);
}

fs::path PathOfListedName(const fs::path& listPath, const std::string& name) {
    const fs::path path = PathOfName(name);
    if (path.is_absolute())
        return path;
    return fs::absolute(listPath).parent_path() / path;
}
