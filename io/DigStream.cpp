#include "io/DigStream.h"

#include "hash/DigUtil.h"
#include "io/ReadAhead.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "platform/WindowsApi.h"

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The system's error of the last failed call. On Windows the common reasons are told in the
// words of the C runtime, as on other systems, so every front end names them alike.
std::error_code LastSystemError() {
#ifdef _WIN32
    const DWORD error = GetLastError();
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
        return std::make_error_code(std::errc::no_such_file_or_directory);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return std::make_error_code(std::errc::permission_denied);
    default:
        return std::error_code(static_cast<int>(error), std::system_category());
    }
#else
    return std::error_code(errno, std::generic_category());
#endif
}

// Reading stopped short of the count asked: the end, unless the stream reports less than it did
// at the start, then it was cut short while it was read. A file that holds fewer bytes than it
// reports (proc, sys) still reports as much at its end.
void CheckEnd(TStream& stream, int64_t reportedAtStart) {
    if (stream.Size() < reportedAtStart)
        throw EReadError();
}

// Reads into buffer until count bytes are there or the stream ends; at the end, checkEnd is
// called once (it raises where the stream was cut short) and ended set.
template <typename TCheckEnd>
int64_t ReadUntilEnd(TStream& stream, void* buffer, int64_t count, bool& ended,
                     TCheckEnd checkEnd) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count && !ended) {
        const int64_t n = stream.Read(bytes + done, count - done);
        if (n > 0) {
            done += n;
            continue;
        }
        checkEnd();
        ended = true;
    }
    return done;
}

} // namespace

void TStream::ReadBuffer(void* buffer, int64_t count) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        const int64_t n = Read(bytes, count);
        if (n <= 0)
            throw EReadError();
        bytes += n;
        count -= n;
    }
}

TReadToEnd::TReadToEnd(TStream& stream) : FStream(stream), FReportedSize(stream.Size()) {}

int64_t TReadToEnd::Read(void* buffer, int64_t count) {
    return ReadUntilEnd(FStream, buffer, count, FEnded,
                        [this] { CheckEnd(FStream, FReportedSize); });
}

#ifdef _WIN32

std::filesystem::path SystemFileName(const std::filesystem::path& fileName) {
    // Folders are limited to MAX_PATH - 12 characters, files to MAX_PATH - 1.
    constexpr std::size_t PlainLimit = MAX_PATH - 12;
    const std::wstring& name = fileName.native();
    if (name.empty() || name.starts_with(LR"(\\?\)") || name.starts_with(LR"(\\.\)"))
        return fileName;
    // The prefix turns off the system's own clean-up of the name: "/", "." and ".." are
    // resolved here, as the plain form would.
    std::wstring full(name.size() + MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            return fileName;
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length);
    }
    if (full.size() < PlainLimit || full.starts_with(LR"(\\?\)"))
        return fileName;
    if (full.starts_with(LR"(\\)"))
        return LR"(\\?\UNC\)" + full.substr(2);
    return LR"(\\?\)" + full;
}

TFileStream::TFileStream(const std::filesystem::path& fileName, const TReadPlan& plan)
    : FPlan(plan) {
    FHandle = CreateFileW(SystemFileName(fileName).c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                          FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (FHandle == INVALID_HANDLE_VALUE) {
        std::error_code error = LastSystemError();
        // A folder is refused as access denied; it is told as a folder, as on other systems.
        const DWORD attributes = GetFileAttributesW(SystemFileName(fileName).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            error = std::make_error_code(std::errc::is_a_directory);
        throw EFOpenError(fileName, error);
    }
    LARGE_INTEGER size;
    if (GetFileSizeEx(FHandle, &size)) {
        FOpenedSize = size.QuadPart;
        FRegular = GetFileType(FHandle) == FILE_TYPE_DISK;
    }
    FOpenedIdentity = IdentityOfHandle(FHandle);
}

TFileStream::~TFileStream() {
    FReadAhead.reset();
    WipeBuffer(FBuffer.get(), FBufferWritten);
    CloseHandle(FHandle);
}

int64_t TFileStream::Size() {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(FHandle, &size))
        throw EReadError();
    return size.QuadPart;
}

int64_t TFileStream::ReadFromSystem(void* buffer, int64_t count, int64_t offset) const {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD done = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<int64_t>(count, 1 << 30));
    if (!ReadFile(FHandle, buffer, wanted, &done, &at)) {
        if (GetLastError() == ERROR_HANDLE_EOF)
            return 0;
        throw EReadError();
    }
    return done;
}

#else

std::filesystem::path SystemFileName(const std::filesystem::path& fileName) {
    return fileName;
}

TFileStream::TFileStream(const std::filesystem::path& fileName, const TReadPlan& plan)
    : FPlan(plan) {
    do
        FHandle = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    while (FHandle < 0 && errno == EINTR);
    if (FHandle < 0)
        throw EFOpenError(fileName, LastSystemError());
    // A folder opens for reading on POSIX; it is not a file to hash.
    struct stat info;
    int code = 0;
    if (::fstat(FHandle, &info) != 0)
        code = errno;
    else if (S_ISDIR(info.st_mode))
        code = EISDIR;
    if (code != 0) {
        ::close(FHandle);
        throw EFOpenError(fileName, std::error_code(code, std::generic_category()));
    }
    FOpenedSize = info.st_size;
    FRegular = S_ISREG(info.st_mode);
    FOpenedIdentity = IdentityOfStatus(info);
}

TFileStream::~TFileStream() {
    FReadAhead.reset();
    WipeBuffer(FBuffer.get(), FBufferWritten);
    ::close(FHandle);
}

int64_t TFileStream::Size() {
    struct stat info;
    if (::fstat(FHandle, &info) != 0)
        throw EReadError();
    return info.st_size;
}

int64_t TFileStream::ReadFromSystem(void* buffer, int64_t count, int64_t offset) const {
    const auto wanted = static_cast<std::size_t>(std::min<int64_t>(count, 1 << 30));
    for (;;) {
        const ssize_t done = ::pread(FHandle, buffer, wanted, offset);
        if (done >= 0)
            return done;
        if (errno != EINTR)
            throw EReadError();
    }
}

#endif

int64_t TFileStream::Position() {
    return FPosition;
}

void TFileStream::Seek(int64_t position) {
    FPosition = position;
    FKnownEnd = -1;
}

bool TFileStream::Refill(int64_t count, bool direct) {
    // Going on in order from a full block: a large file read from start to end.
    const bool onward = FBufferFill > 0 && FPosition == FBufferStart + FBufferFill &&
                        (FReadAhead || FBufferFill == FPlan.BlockSize);
    FBufferStart = FPosition;
    FBufferFill = 0;
    if (FPosition == FKnownEnd) {
        FKnownEnd = -1;
        return false;
    }
    FKnownEnd = -1;
    if (onward && FPlan.ReadAhead && !FReadAhead && !FReadAheadRefused) {
        try {
            FReadAhead = std::make_unique<TReadAhead>(
                [this](void* buffer, int64_t wanted, int64_t offset) {
                    return ReadFromSystem(buffer, wanted, offset);
                },
                FPlan.BlockSize, FPlan.SlotCount);
        } catch (const std::system_error&) {
            FReadAheadRefused = true;
        }
#ifndef _WIN32
        // Worth its system call only for files of more than a block.
        ::posix_fadvise(FHandle, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    }
    if (onward && FReadAhead) {
        const TReadAhead::TBlock block = FReadAhead->Next(FPosition);
        FData = block.Data;
        FBufferFill = block.Fill;
        return FBufferFill > 0;
    }
    if (FReadAhead)
        FReadAhead->Pause();
    FData = nullptr;
    if (direct && count >= FPlan.BlockSize)
        return true; // large requests go straight to the caller's memory
    if (!FBuffer) {
        // Small files need no large buffer; one byte more than the file holds lets the read
        // that takes its bytes show its end too.
        FBufferCapacity = std::clamp<int64_t>(FOpenedSize - FPosition + 1, 4096, FPlan.BlockSize);
        FBuffer = NewBlockBuffer(static_cast<std::size_t>(FBufferCapacity));
    }
    FBufferFill = ReadFromSystem(FBuffer.get(), FBufferCapacity, FPosition);
    FBufferWritten = std::max(FBufferWritten, FBufferFill);
    FData = FBuffer.get();
    NoteShortRead(FPosition + FBufferFill, FBufferFill, FBufferCapacity);
    return FBufferFill > 0;
}

void TFileStream::NoteShortRead(int64_t readEnd, int64_t done, int64_t asked) {
    // A regular file that gave fewer bytes than asked, ending at the size it had when opened,
    // ends there.
    if (FRegular && done < asked && readEnd == FOpenedSize)
        FKnownEnd = FOpenedSize;
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
    if (count <= 0)
        return 0;
    if (FPosition < FBufferStart || FPosition >= FBufferStart + FBufferFill) {
        if (!Refill(count, true))
            return 0;
        if (FData == nullptr) {
            const int64_t done = ReadFromSystem(buffer, count, FPosition);
            FPosition += done;
            NoteShortRead(FPosition, done, count);
            return done;
        }
    }
    const int64_t offset = FPosition - FBufferStart;
    const int64_t n = std::min(count, FBufferFill - offset);
    std::memcpy(buffer, FData + offset, static_cast<std::size_t>(n));
    FPosition += n;
    return n;
}

std::span<const uint8_t> TFileStream::ReadView(int64_t count) {
    if (count <= 0)
        return {};
    if (FPosition < FBufferStart || FPosition >= FBufferStart + FBufferFill) {
        if (!Refill(count, false))
            return {};
    }
    const int64_t offset = FPosition - FBufferStart;
    const int64_t n = std::min(count, FBufferFill - offset);
    FPosition += n;
    return {FData + offset, static_cast<std::size_t>(n)};
}

std::span<const uint8_t> TFileReadToEnd::Next(int64_t count) {
    if (FEnded)
        return {};
    const std::span<const uint8_t> bytes = FStream.ReadView(count);
    if (bytes.empty() && count > 0) {
        CheckEndIdentity();
        FEnded = true;
    }
    return bytes;
}

int64_t TFileReadToEnd::Read(void* buffer, int64_t count) {
    return ReadUntilEnd(FStream, buffer, count, FEnded, [this] { CheckEndIdentity(); });
}

void TFileReadToEnd::CheckEndIdentity() {
    // One query tells both whether the file shrank and what its caller compares.
    FEndIdentity = FStream.Identity();
    if (FEndIdentity.Size < FReportedSize)
        throw EReadError();
}

TStreamChunks::TStreamChunks(TStream& stream)
    : FStream(stream), FToEnd(std::in_place, stream), FPosition(stream.Position()),
      FEnd(std::max(FPosition, FToEnd->ReportedSize())) {}

TStreamChunks::TStreamChunks(TStream& stream, int64_t size)
    : FStream(stream), FPosition(stream.Position()), FEnd(FPosition + size) {}

TStreamChunks::~TStreamChunks() {
    WipeByteString(FBuffer);
}

std::span<const uint8_t> TStreamChunks::Next(int64_t count) {
    if (!FToEnd)
        count = std::min(count, FEnd - FPosition);
    if (count <= 0)
        return {};
    if (static_cast<int64_t>(FBuffer.size()) < count) {
        WipeByteString(FBuffer);
        FBuffer.resize(static_cast<std::size_t>(count));
    }
    int64_t n = count;
    if (FToEnd)
        n = FToEnd->Read(FBuffer.data(), count);
    else
        FStream.ReadBuffer(FBuffer.data(), count);
    FPosition += n;
    FEnd = std::max(FEnd, FPosition);
    return {reinterpret_cast<const uint8_t*>(FBuffer.data()), static_cast<std::size_t>(n)};
}
