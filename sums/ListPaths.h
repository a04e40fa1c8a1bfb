#pragma once

#include <filesystem>
#include <string>

// How a checksum file names the files it lists, and how its names are found again. Names are
// UTF-8 with '/' between components, as the list holds them on every system.

// The file's name in a list saved at listPath: relative to the list's folder when the file lies
// below it, else its absolute path. Both paths are made absolute first; nothing is read from
// the disk.
std::string NameInList(const std::filesystem::path& listPath, const std::filesystem::path& file);

// The file a list at listPath names: a relative name is taken from the list's folder.
std::filesystem::path PathOfListedName(const std::filesystem::path& listPath,
                                       const std::string& name);
