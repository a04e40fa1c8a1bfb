#pragma once

// The ways a file changes after it was hashed, for the tests that show a digest never outlives
// its file. Standard library only: the engine's and the window's tests share it.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

enum class TFileChange {
    Append,
    // The same number of bytes written over it, its modification time then set back (touch -r):
    // only the change time tells.
    RewriteSameSizeOldTime,
    // Another file of the same size and time renamed over it: only its index tells.
    ReplacedByRename,
    Deleted,
};

struct TFileChangeCase {
    const char* Name;
    TFileChange Change;
};

inline constexpr TFileChangeCase FileChanges[] = {
    {"appended", TFileChange::Append},
    {"rewritten, same size and time", TFileChange::RewriteSameSizeOldTime},
    {"replaced by rename", TFileChange::ReplacedByRename},
    {"deleted", TFileChange::Deleted},
};

// Changes the file as the case says; returns its content afterwards (empty once deleted).
inline std::string ChangeFile(const std::filesystem::path& file, TFileChange change) {
    std::string content;
    {
        std::ifstream in(file, std::ios::binary);
        content.assign(std::istreambuf_iterator<char>(in), {});
    }
    const auto oldTime = std::filesystem::last_write_time(file);
    // The system stamps times from a clock that may move in steps of some milliseconds: a change
    // made within the step of the file's creation could carry its very times.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    switch (change) {
    case TFileChange::Append:
        content += '+';
        std::ofstream(file, std::ios::binary | std::ios::app) << '+';
        break;
    case TFileChange::RewriteSameSizeOldTime:
        content[0] = static_cast<char>(content[0] ^ 1);
        std::ofstream(file, std::ios::binary) << content;
        std::filesystem::last_write_time(file, oldTime);
        break;
    case TFileChange::ReplacedByRename: {
        content[0] = static_cast<char>(content[0] ^ 1);
        std::filesystem::path other = file;
        other += ".new";
        std::ofstream(other, std::ios::binary) << content;
        std::filesystem::last_write_time(other, oldTime);
        std::filesystem::rename(other, file);
        break;
    }
    case TFileChange::Deleted:
        content.clear();
        std::filesystem::remove(file);
        break;
    }
    return content;
}
