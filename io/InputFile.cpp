/*
 * Turns command-line names into paths, opens them with C stdio for binary reading, and reads such
 * a stream in chunks through TStdioChunks. Failures come out as std::system_error carrying errno,
 * or EIO where the library set none.
 */
#include "io/InputFile.h"

#include "hash/DigUtil.h"
#include "io/DigStream.h"
#include "platform/PathNames.h"

#include <cerrno>
#include <system_error>

namespace fs = std::filesystem;

// Long names get the form that lifts Windows' length limit, for every call that opens or
// inspects them.
fs::path PathOfArgument(const std::string& name) {
#ifdef _WIN32
    return SystemFileName(PathOfName(name));
#else
    return fs::path(name);
#endif
}

TOpenFile OpenInput(const fs::path& path) {
    // A missing path is not a directory here, so the open below reports the reason.
    if (fs::is_directory(fs::status(path)))
        throw std::system_error(EISDIR, std::generic_category());
    // errno is cleared so that a failed open which sets none falls back to EIO instead of a stale
    // code.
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

TStdioChunks::~TStdioChunks() {
    WipeBuffer(FBuffer.data(), static_cast<int64_t>(FBuffer.size()));
}

std::span<const uint8_t> TStdioChunks::Next(int64_t count) {
    // The buffer only grows, and its old bytes are wiped before it is replaced, so no earlier data
    // is left in freed memory.
    if (static_cast<int64_t>(FBuffer.size()) < count) {
        WipeBuffer(FBuffer.data(), static_cast<int64_t>(FBuffer.size()));
        FBuffer.assign(static_cast<std::size_t>(count), 0);
    }
    errno = 0;
    const std::size_t n = std::fread(FBuffer.data(), 1, static_cast<std::size_t>(count), FStream);
    // A short read without ferror is the end of the stream, and it is returned as a shorter or
    // empty span.
    if (n < static_cast<std::size_t>(count) && std::ferror(FStream))
        throw std::system_error(errno ? errno : EIO, std::generic_category());
    // FRead counts every byte handed out, and that count is the reported end.
    FRead += static_cast<int64_t>(n);
    return {FBuffer.data(), n};
}
