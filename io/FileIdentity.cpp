/*
 * Fills a TFileIdentity from the system's status of a file, either through an open handle or by
 * its name. On Windows two handle queries are combined: the basic information gives size, write
 * time, volume serial and file index, and the extended basic information gives the change time.
 * FILETIME ticks are turned into nanoseconds since 1970. On POSIX one stat or fstat result is
 * mapped field by field through IdentityOfStatus. Any failed query yields a default identity whose
 * Size is -1, so Known() is false.
 */
#include "io/FileIdentity.h"

#include "io/DigStream.h"

#include "platform/WindowsApi.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#ifdef _WIN32

namespace {

// FILETIME's 100 ns steps since 1601, as nanoseconds since 1970.
int64_t UnixNanoseconds(int64_t ticks) {
    // A time of exactly this many ticks maps to 0, and one tick more maps to 100 ns.
    constexpr int64_t TicksTo1970 = 116444736000000000;
    return (ticks - TicksTo1970) * 100;
}

int64_t Ticks(const FILETIME& time) {
    // The two 32-bit halves are joined with the high word above the low one.
    return static_cast<int64_t>((uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
}

} // namespace

TFileIdentity IdentityOfHandle(void* handle) {
    BY_HANDLE_FILE_INFORMATION info;
    FILE_BASIC_INFO basic;
    if (!GetFileInformationByHandle(handle, &info) ||
        !GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
        return {};
    TFileIdentity identity;
    identity.Size = static_cast<int64_t>((uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
    identity.Modified = UnixNanoseconds(Ticks(info.ftLastWriteTime));
    // ChangeTime already holds a 100 ns count in one 64-bit value, so it needs no joining.
    identity.Changed = UnixNanoseconds(basic.ChangeTime.QuadPart);
    identity.Device = info.dwVolumeSerialNumber;
    identity.Index = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    return identity;
}

TFileIdentity IdentityOfFile(const std::filesystem::path& fileName) {
    // Attributes only: no right to read is needed, and a writer sharing nothing does not stop it.
    HANDLE handle = CreateFileW(SystemFileName(fileName).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    const TFileIdentity identity = IdentityOfHandle(handle);
    // The handle is closed on this path, and the identity is returned even when it is unknown.
    CloseHandle(handle);
    return identity;
}

#else

namespace {

int64_t Nanoseconds(const struct timespec& time) {
    // Seconds are scaled to nanoseconds before tv_nsec is added, so 2 s and 5 ns give 2000000005.
    return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

} // namespace

TFileIdentity IdentityOfStatus(const struct stat& info) {
    TFileIdentity identity;
    identity.Size = info.st_size;
    identity.Modified = Nanoseconds(info.st_mtim);
    identity.Changed = Nanoseconds(info.st_ctim);
    identity.Device = info.st_dev;
    identity.Index = info.st_ino;
    return identity;
}

TFileIdentity IdentityOfHandle(int handle) {
    struct stat info;
    if (::fstat(handle, &info) != 0)
        return {};
    return IdentityOfStatus(info);
}

TFileIdentity IdentityOfFile(const std::filesystem::path& fileName) {
    struct stat info;
    // stat follows symbolic links, as opening the name would.
    if (::stat(fileName.c_str(), &info) != 0)
        return {};
    return IdentityOfStatus(info);
}

#endif
