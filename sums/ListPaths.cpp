#include "sums/ListPaths.h"

namespace fs = std::filesystem;

namespace {

std::string Utf8(const fs::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

} // namespace

std::string NameInList(const fs::path& listPath, const fs::path& file) {
    const fs::path folder = fs::absolute(listPath).lexically_normal().parent_path();
    const fs::path absolute = fs::absolute(file).lexically_normal();
    const fs::path relative = absolute.lexically_relative(folder);
    if (relative.empty() || *relative.begin() == "..")
        return Utf8(absolute);
    return Utf8(relative);
}

fs::path PathOfListedName(const fs::path& listPath, const std::string& name) {
    const fs::path path(std::u8string(name.begin(), name.end()));
    if (path.is_absolute())
        return path;
    return fs::absolute(listPath).parent_path() / path;
}
