/*
 * Converts the --string argument from the locale's character set to UTF-8, and builds the warning
 * shown when the chosen encoding's code page cannot carry some of its characters. Both go through
 * UTF-16, with 65001 as the code page number of UTF-8.
 */
#include "cli/TextArgument.h"

#include "cli/SumOptions.h"
#include "platform/AsciiText.h"
#include "platform/CodePage.h"
#include "platform/TextEncoding.h"

#include <cstdio>
#include <optional>

namespace {

constexpr uint32_t UTF8CodePage = 65001;

bool LocaleIsUtf8() {
    const std::string charset = LocaleCharset();
    return SameTextAscii<char>(charset, "UTF-8") || SameTextAscii<char>(charset, "UTF8");
}

} // namespace

// Bytes that are invalid in the charset fail with a usage error that names the charset; they are
// not replaced.
std::string TextArgumentAsUtf8(const std::string& bytes) {
    const std::string charset = LocaleCharset();
    const std::optional<std::u16string> text = StrictCharsetToWide(charset, bytes);
    if (!text)
        throw ESumUsage("the text is not valid in the locale's character set (" + charset + ")");
    return WideToCodePage(UTF8CodePage, *text);
}

// Returns an empty string when every character fits. "%04X" pads to at least four digits, giving
// U+00E9, and U+1F600 keeps its five.
std::string LostCharactersWarning(const std::string& utf8Text, int encodingIndex) {
    const std::vector<char32_t> lost =
        UnrepresentableCharacters(CodePageToWide(UTF8CodePage, utf8Text), encodingIndex);
    if (lost.empty())
        return {};
    // The characters themselves only where the terminal takes UTF-8; their numbers everywhere.
    const bool showGlyphs = LocaleIsUtf8();
    std::string line = "WARNING: code page " + std::to_string(CodePageOfEncoding(encodingIndex)) +
                       " cannot represent";
    for (std::size_t i = 0; i < lost.size(); ++i) {
        const char32_t c = lost[i];
        char number[16];
        std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(c));
        line += i == 0 ? " " : ", ";
        // Lone surrogate values have no glyph, so only their number is printed.
        if (showGlyphs && (c < 0xD800 || c > 0xDFFF)) {
            std::u16string one;
            if (c < 0x10000) {
                one += static_cast<char16_t>(c);
            } else {
                // Takes U+1F600 as an example: 0x1F600 - 0x10000 = 0xF600. 0xF600 >> 10 = 0x3D
                // gives 0xD83D, and 0xF600 & 0x3FF = 0x200 gives 0xDE00.
                one += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
                one += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
            }
            line.append(1, '\'').append(WideToCodePage(UTF8CodePage, one)).append("' (");
            line.append(number).append(1, ')');
        } else {
            line += number;
        }
    }
    line += "; the digest is of the text as the code page carries it";
    return line;
}
