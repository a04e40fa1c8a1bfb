#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

// Opening what corvanth-sum is given to read, on every system.

// Arguments arrive as UTF-8 (converted from the wide command line on Windows).
std::filesystem::path PathOfArgument(const std::string& name);

struct TFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using TOpenFile = std::unique_ptr<std::FILE, TFileCloser>;

// Opens a named file for stream reading or raises std::system_error with the system's reason.
// Folders are refused (EISDIR) up front: some systems let them be opened and report a size.
TOpenFile OpenInput(const std::filesystem::path& path);
