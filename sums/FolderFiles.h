#pragma once

#include <string>
#include <system_error>
#include <vector>

// The files below a folder, as a checksum file of the folder lists them.

struct TFolderFiles {
    // Every file below the folder, named folder + "/" + the path below it ('/' between
    // components, UTF-8), sorted by the bytes of the names (as LC_ALL=C sort does).
    // Symbolic links to files count as files; a dangling link too, so that it is reported
    // when it is read.
    std::vector<std::string> Files;

    // What was passed over, in the same order: special files (FIFOs, devices, sockets) and
    // symbolic links to folders, which are not followed so that no link makes a loop.
    struct TSkipped {
        std::string Name;
        bool FolderLink = false;
    };
    std::vector<TSkipped> Skipped;

    struct TFailure {
        std::string Name;
        std::error_code Error;
    };
    // Folders that could not be read (the folder itself included); the rest is listed.
    std::vector<TFailure> Failures;
};

// Walks the folder (followed when it is itself a symbolic link: the user named it). Runtime
// cost O(n log n) in the number of entries below it; memory O(n).
TFolderFiles ListFolderFiles(const std::string& folder);
