/*
 * Converts UTF-16 text to the bytes that are hashed, using WideToCodePage for code pages and doing
 * UTF-16LE by hand. UnrepresentableCharacters compares CodePageToWide of WideToCodePage with the
 * input, first for the whole text and then for each character.
 */
#include "platform/TextEncoding.h"

#include "platform/CodePage.h"

#include <set>

std::string EncodeText(std::u16string_view text, int encodingIndex) {
    switch (encodingIndex) {
    case 0:
        return WideToCodePage(AnsiCodePage(), text);
    case 1: {
        std::string bytes;
        // Low byte first: U+00E9 becomes E9 00.
        bytes.reserve(text.size() * 2);
        for (char16_t unit : text) {
            bytes += static_cast<char>(unit & 0xFF);
            bytes += static_cast<char>(unit >> 8);
        }
        return bytes;
    }
    default:
        return WideToCodePage(65001, text);
    }
}

uint32_t CodePageOfEncoding(int encodingIndex) {
    switch (encodingIndex) {
    case 0:
        return AnsiCodePage();
    case 1:
        return 1200;
    default:
        return 65001;
    }
}

std::vector<char32_t> UnrepresentableCharacters(std::u16string_view text, int encodingIndex) {
    // UTF-16 carries every code unit as it is.
    if (encodingIndex == 1)
        return {};
    const uint32_t codePage = CodePageOfEncoding(encodingIndex);
    const auto comesBack = [codePage](std::u16string_view part) {
        return CodePageToWide(codePage, WideToCodePage(codePage, part)) == part;
    };
    std::vector<char32_t> lost;
    // When the whole text comes back, the per-character pass is skipped entirely.
    if (comesBack(text))
        return lost;
    std::set<char32_t> seen;
    for (std::size_t i = 0; i < text.size();) {
        const bool pair = i + 1 < text.size() && text[i] >= 0xD800 && text[i] <= 0xDBFF &&
                          text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        const std::size_t length = pair ? 2 : 1;
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        const char32_t c =
            pair ? 0x10000 + ((char32_t(text[i]) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00)
                 : char32_t(text[i]);
        // A character is recorded in seen before it is tested, so a repeated one is converted once
        // and listed once.
        if (seen.insert(c).second && !comesBack(text.substr(i, length)))
            lost.push_back(c);
        i += length;
    }
    return lost;
}
