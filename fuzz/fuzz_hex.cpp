// The HEX format: bytes survive formatting and parsing in either letter case, and any text either
// parses to what a plain reading of the rules gives or raises EDigException, nothing else.
#include "hash/DigFmt.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Digits of either case make nibbles, high first; the first X or $ (upper case only) discards what
// came before; a lone last digit is dropped; anything else is not HEX.
std::optional<std::string> Model(const std::string& text) {
    std::string nibbles;
    bool prefixSeen = false;
    for (char c : text) {
        if (c == 'X' || c == '$') {
            if (!prefixSeen)
                nibbles.clear();
            prefixSeen = true;
            continue;
        }
        if (c >= '0' && c <= '9')
            nibbles += char(c - '0');
        else if (c >= 'A' && c <= 'F')
            nibbles += char(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            nibbles += char(c - 'a' + 10);
        else
            return std::nullopt;
    }
    std::string bytes;
    for (std::size_t i = 0; i + 1 < nibbles.size(); i += 2)
        bytes += char(nibbles[i] << 4 | nibbles[i + 1]);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const int32_t length = static_cast<int32_t>(size);

    const std::string text = TFormat_HEX::FormatBytes(data, length);
    if (text.size() != 2 * size || TFormat_HEX::ParseText(text.data(), length * 2) != input)
        std::abort();
    std::string lower = text;
    for (char& c : lower)
        c = char(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    if (TFormat_HEX::ParseText(lower.data(), length * 2) != input)
        std::abort();

    std::optional<std::string> parsed;
    try {
        parsed = TFormat_HEX::ParseText(data, length);
    } catch (const EDigException&) {
    }
    if (parsed && !TFormat_HEX::CanParse(data, length))
        std::abort();
    if (parsed != Model(input))
        std::abort();
    return 0;
}
