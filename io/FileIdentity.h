#pragma once

#include <cstdint>
#include <filesystem>

// What tells one state of a file from another without reading it: its size, its modification
// time, and its identity on the volume with the time its status last changed. A rewrite of the
// same size whose modification time was set back still moves the change time; a file replaced
// by another (renamed over it) has another index. Times are nanoseconds since 1970 on every
// system; Windows keeps them in steps of 100 ns.
struct TFileIdentity {
    int64_t Size = -1; // -1: unknown, the system could not tell
    int64_t Modified = 0;
    int64_t Changed = 0;
    uint64_t Device = 0; // the volume (its serial number on Windows)
    uint64_t Index = 0;  // the inode (the file index on Windows)

    bool Known() const { return Size >= 0; }
    bool operator==(const TFileIdentity&) const = default;
};

// The identity of the file behind an open handle (a descriptor on POSIX, a HANDLE on Windows);
// unknown where the system cannot tell. One system call (two on Windows).
#ifdef _WIN32
TFileIdentity IdentityOfHandle(void* handle);
#else
TFileIdentity IdentityOfHandle(int handle);
// The identity in a status the caller already has, for no system call of its own.
TFileIdentity IdentityOfStatus(const struct stat& info);
#endif

// The identity of the file the name leads to, following links as opening it does; unknown when
// it cannot be asked (gone, no right to its folder). Never reads it, never waits for a writer.
// One status query (an open, two queries and a close on Windows).
TFileIdentity IdentityOfFile(const std::filesystem::path& fileName);
