#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Names as the program keeps them (UTF-8 text; on POSIX any bytes, as the system gives them) and
// the paths the standard library opens, both ways. Runtime cost O(length).

std::filesystem::path PathOfName(std::string_view name);
std::string NameOfPath(const std::filesystem::path& path);
// With '/' between folders on every system, as checksum files write names.
std::string GenericNameOfPath(const std::filesystem::path& path);
