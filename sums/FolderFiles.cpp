/*
 * Lists the files below a folder. TFolderWalk keeps a stack of folder names still to read. Visit
 * sorts each entry into Files, Skipped or the stack, and folders that cannot be read go to
 * Failures. ListFolderFiles then sorts the three lists by the bytes of their names.
 */
#include "sums/FolderFiles.h"

#include "platform/PathNames.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

class TFolderWalk {
public:
    explicit TFolderWalk(TFolderFiles& result) : Result(result) {}

    // Folders are walked from a list rather than by recursion, so depth costs no stack.
    void Walk(const std::string& root) {
        std::vector<std::string> folders{root};
        while (!folders.empty()) {
            const std::string folder = std::move(folders.back());
            folders.pop_back();
            std::error_code error;
            // The root is opened with directory_iterator, which follows it when it is a link;
            // entries below it are judged by their own status.
            fs::directory_iterator entries(PathOfName(folder), error);
            // An error while reading stops only this folder; what was read before the error stays
            // listed.
            for (; !error && entries != fs::directory_iterator(); entries.increment(error))
                Visit(*entries, Joined(folder, NameOfPath(entries->path().filename())), folders);
            if (error)
                Result.Failures.push_back({folder, error});
        }
    }

private:
    static std::string Joined(const std::string& folder, const std::string& name) {
        return folder.ends_with('/') ? folder + name : folder + "/" + name;
    }

    void Visit(const fs::directory_entry& entry, std::string name,
               std::vector<std::string>& folders) {
        std::error_code error;
        const fs::file_status own = entry.symlink_status(error);
        // symlink_status does not follow links, so a link to a folder is never pushed and no loop
        // can form.
        if (fs::is_directory(own)) {
            folders.push_back(std::move(name));
            return;
        }
        if (fs::is_symlink(own)) {
            const fs::file_status target = entry.status(error);
            // A dangling link counts as a file, so the failure shows when it is read.
            if (fs::is_regular_file(target) || !fs::exists(target))
                Result.Files.push_back(std::move(name));
            else
                Result.Skipped.push_back({std::move(name), fs::is_directory(target)});
            return;
        }
        if (fs::is_regular_file(own) || error)
            Result.Files.push_back(std::move(name)); // what cannot be judged is reported on reading
        else
            Result.Skipped.push_back({std::move(name), false});
    }

    TFolderFiles& Result;
};

} // namespace

TFolderFiles ListFolderFiles(const std::string& folder) {
    TFolderFiles result;
    TFolderWalk(result).Walk(folder);
    std::sort(result.Files.begin(), result.Files.end());
    const auto byName = [](const auto& a, const auto& b) { return a.Name < b.Name; };
    std::sort(result.Skipped.begin(), result.Skipped.end(), byName);
    std::sort(result.Failures.begin(), result.Failures.end(), byName);
    return result;
}
