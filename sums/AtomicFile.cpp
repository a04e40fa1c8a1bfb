/*
 * Replaces a file's content in one step. WriteFileAtomically follows symbolic links to the real
 * file and creates an exclusively opened temporary beside it. It writes and flushes every byte,
 * copies the old file's permissions and renames the temporary over the target. Small wrappers give
 * the same open, write, flush, close and rename calls on Windows and POSIX. A failure after the
 * temporary exists removes it before the error propagates, so the target is changed only by the
 * final rename.
 */
#include "sums/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Raise(int code) {
    // An errno of 0 is reported as EIO, so a failure never raises a code that means success.
    throw std::system_error(code ? code : EIO, std::generic_category());
}

#ifdef _WIN32
int OpenNew(const fs::path& path) {
    return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
int WriteSome(int fd, const char* data, std::size_t size) {
    // Writes at most 1 GiB per call, as _write takes an unsigned count; the loop in
    // WriteFileAtomically writes the rest.
    return _write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
int Flush(int fd) {
    return _commit(fd);
}
int Close(int fd) {
    return _close(fd);
}
void Rename(const fs::path& from, const fs::path& to) {
    // MOVEFILE_REPLACE_EXISTING lets the move overwrite the existing target.
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category());
}
#else
int OpenNew(const fs::path& path) {
    // O_EXCL makes the open fail with EEXIST when the name is taken, so a file already there is
    // never opened.
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}
ssize_t WriteSome(int fd, const char* data, std::size_t size) {
    return write(fd, data, size);
}
int Flush(int fd) {
    return fsync(fd);
}
int Close(int fd) {
    return close(fd);
}
void Rename(const fs::path& from, const fs::path& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0)
        Raise(errno);
}
#endif

// A new file beside path, named after it with a random part.
int CreateTemporary(const fs::path& path, fs::path& temporary) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    // A taken name gives EEXIST and another random draw; any other failure returns at once with
    // errno set. After 100 collisions it returns -1, with errno left as EEXIST. Example: for x.txt
    // one try is .x.txt.123456789.tmp.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ".";
        name.append(path.filename().string())
            .append(".")
            .append(std::to_string(random() % 1000000000))
            .append(".tmp");
        temporary = path;
        temporary.replace_filename(name);
        const int fd = OpenNew(temporary);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The file a chain of symbolic links ends at, as writing through path would reach it; path itself
// when it is no link. A link that leads nowhere, or to a folder, is refused: replacing it would
// lose the link, and a new file where it points is not what its user asked for.
fs::path FinalTarget(const fs::path& path) {
    fs::path target = path;
    int hops = 0;
    for (; fs::is_symlink(fs::symlink_status(target)); ++hops) {
        if (hops == 40) // as the system gives up on a loop
            Raise(ELOOP);
        const fs::path link = fs::read_symlink(target);
        // A relative link is resolved from the folder holding the link, not from the working
        // folder.
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
    // Checked only after following a link: a plain path that does not exist yet is simply created.
    if (hops > 0) {
        const fs::file_status status = fs::status(target);
        if (!fs::exists(status))
            Raise(ENOENT);
        if (fs::is_directory(status))
            Raise(EISDIR);
    }
    return target;
}

} // namespace

void WriteFileAtomically(const fs::path& link, std::string_view content) {
    const fs::path path = FinalTarget(link);
    fs::path temporary;
    const int fd = CreateTemporary(path, temporary);
    if (fd < 0)
        Raise(errno);
    try {
        for (std::size_t written = 0; written < content.size();) {
            const auto count = WriteSome(fd, content.data() + written, content.size() - written);
            if (count < 0) {
                // An interrupted write is retried, and a short write advances by what it wrote.
                if (errno == EINTR)
                    continue;
                Raise(errno);
            }
            written += static_cast<std::size_t>(count);
        }
        // The data is flushed before the rename, so the new name is not given to content still in
        // memory only.
        if (Flush(fd) != 0)
            Raise(errno);
    } catch (...) {
        // Closes the descriptor and removes the temporary, then rethrows the original exception.
        Close(fd);
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
    try {
        if (Close(fd) != 0)
            Raise(errno);
        std::error_code ignored;
        // The temporary was made with default permissions, so an existing target's are copied onto
        // it. A failure here is ignored, and the temporary keeps its own.
        const fs::file_status existing = fs::status(path, ignored);
        if (fs::exists(existing))
            fs::permissions(temporary, existing.permissions(), ignored);
        Rename(temporary, path);
    } catch (...) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
}
