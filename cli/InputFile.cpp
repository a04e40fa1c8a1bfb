/*
 * Turns command-line names into paths and opens them as binary read streams, refusing folders
 * first and raising std::system_error with errno's reason on failure.
 */
#include "cli/InputFile.h"

#include <cerrno>
#include <system_error>

namespace fs = std::filesystem;

fs::path PathOfArgument(const std::string& name) {
#ifdef _WIN32
    // A u8string makes the bytes read as UTF-8 rather than the narrow code page.
    return fs::path(std::u8string(name.begin(), name.end()));
#else
    return fs::path(name);
#endif
}

TOpenFile OpenInput(const fs::path& path) {
    if (fs::is_directory(fs::status(path)))
        throw std::system_error(EISDIR, std::generic_category());
    // Cleared so an open that sets no errno reports EIO, not a stale code.
    errno = 0;
#ifdef _WIN32
    TOpenFile file(_wfopen(path.c_str(), L"rb"));
#else
    TOpenFile file(std::fopen(path.c_str(), "rb"));
#endif
    if (!file)
        throw std::system_error(errno ? errno : EIO, std::generic_category());
    return file;
}
