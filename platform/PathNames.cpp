#include "platform/PathNames.h"

// On POSIX a UTF-8 string and a path hold the same bytes; on Windows the conversion to UTF-16
// and back is the standard library's.

std::filesystem::path PathOfName(std::string_view name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

std::string NameOfPath(const std::filesystem::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

std::string GenericNameOfPath(const std::filesystem::path& path) {
    const std::u8string name = path.generic_u8string();
    return std::string(name.begin(), name.end());
}
