/*
 * Checks conversions between UTF-16 text and Windows code pages in both directions, encoding by a
 * numeric selector, strict decoding by charset name, and the search for characters an encoding
 * cannot hold. Most checks are parameterized: each row runs through one direction and is compared
 * whole with the expected result. The rows fix the replacement rules: one '?' for each character a
 * code page lacks, U+FFFD for lone surrogates and ill-formed UTF-8 in code page 65001, and refusal
 * instead of any replacement in strict decoding.
 */
#include "platform/CodePage.h"
#include "platform/TextEncoding.h"

#include <gtest/gtest.h>

namespace {

// A UTF-16 text and the bytes it has in CodePage; each suite reads the pair in its own direction.
struct TConversionCase {
    uint32_t CodePage;
    std::u16string Wide;
    std::string Bytes;
};

class WideToCodePageTest : public testing::TestWithParam<TConversionCase> {};

TEST_P(WideToCodePageTest, Converts) {
    EXPECT_EQ(WideToCodePage(GetParam().CodePage, GetParam().Wide), GetParam().Bytes);
}

// A valid surrogate pair such as U+1F600 counts as one character and becomes one '?', while each
// lone surrogate also gets its own '?'. The row with an embedded zero shows that length comes from
// the string, not from a terminator.
INSTANTIATE_TEST_SUITE_P(
    Cases, WideToCodePageTest,
    testing::Values(
        TConversionCase{1252, u"", ""}, TConversionCase{1252, u"abc", "abc"},
        TConversionCase{1252, u"\u00E9", "\xE9"}, TConversionCase{1252, u"\u20AC", "\x80"},
        // Characters outside the code page, one "?" each, a surrogate pair included.
        TConversionCase{1252, u"a\u0416\u4E2Db", "a??b"},
        TConversionCase{1252, u"x\U0001F600y", "x?y"},
        TConversionCase{1252,
                        u"\xD800"
                        u"a\xDC00",
                        "?a?"},
        TConversionCase{1252, u"a\xD800", "a?"},
        TConversionCase{1252, std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
        TConversionCase{1251, u"\u0416\u044F", "\xC6\xFF"}, TConversionCase{1251, u"\u00E9", "?"},
        TConversionCase{932, u"\u65E5\u672C", "\x93\xFA\x96\x7B"},
        TConversionCase{932, u"A\uFF71", "A\xB1"}, TConversionCase{65001, u"\u00E9", "\xC3\xA9"},
        TConversionCase{65001, u"\u20AC", "\xE2\x82\xAC"},
        TConversionCase{65001, u"\U0001F600", "\xF0\x9F\x98\x80"},
        // Lone surrogates become U+FFFD.
        TConversionCase{65001,
                        u"a\xDC00"
                        u"b\xD800",
                        "a\xEF\xBF\xBD"
                        "b\xEF\xBF\xBD"}));

// Worked rows: \xED\xA0\x80, a surrogate written as UTF-8, gives three U+FFFD, but \xF0\x9F\x98
// cut short before 'z' gives only one.
class CodePageToWideTest : public testing::TestWithParam<TConversionCase> {};

TEST_P(CodePageToWideTest, Converts) {
    EXPECT_EQ(CodePageToWide(GetParam().CodePage, GetParam().Bytes), GetParam().Wide);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CodePageToWideTest,
    testing::Values(TConversionCase{1252, u"", ""},
                    TConversionCase{1252, u"\u00E9\u20AC", "\xE9\x80"},
                    TConversionCase{1252, std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
                    TConversionCase{1251, u"\u0416", "\xC6"},
                    TConversionCase{932, u"\u65E5\u672C", "\x93\xFA\x96\x7B"},
                    // A lead byte without its trail byte.
                    TConversionCase{932, u"A?", "A\x93"},
                    TConversionCase{65001, u"\u00E9\U0001F600", "\xC3\xA9\xF0\x9F\x98\x80"},
                    // Malformed UTF-8: one U+FFFD per maximal ill-formed part.
                    TConversionCase{65001, u"\uFFFD", "\xC3"},
                    TConversionCase{65001, u"\uFFFDA",
                                    "\xE2\x82"
                                    "A"},
                    TConversionCase{65001, u"\uFFFD\uFFFD\uFFFD", "\xED\xA0\x80"},
                    TConversionCase{65001, u"\uFFFD\uFFFD", "\xC0\xAF"},
                    TConversionCase{65001, u"\uFFFD\uFFFDz", "\xF4\x90z"},
                    TConversionCase{65001, u"\uFFFDz",
                                    "\xF0\x9F\x98"
                                    "z"}));

// Texts longer than the converter's working buffer come through whole.
TEST(CodePageTest, LongTextsConvertCompletely) {
    // Each é is one byte in 1252, so both directions must give exactly 5000 units.
    const std::u16string wide(5000, u'\u00E9');
    const std::string bytes(5000, '\xE9');
    // Compared as booleans: a mismatch would print thousands of characters.
    EXPECT_TRUE(WideToCodePage(1252, wide) == bytes);
    EXPECT_TRUE(CodePageToWide(1252, bytes) == wide);
    // Each repeat is a character 932 has, two bytes, and one it lacks, one '?', so the output is
    // 9000 bytes and must come through whole across the buffer boundary.
    std::u16string mixed;
    for (int i = 0; i < 3000; ++i)
        mixed += u"\u65E5\u0E01";
    std::string expected;
    for (int i = 0; i < 3000; ++i)
        expected += "\x93\xFA?";
    EXPECT_TRUE(WideToCodePage(932, mixed) == expected);
}

// 1252 is expected only because of that environment; under another locale this check fails.
TEST(CodePageTest, AnsiCodePageFollowsTheLocale) {
    // The test environment sets a German locale.
    EXPECT_EQ(AnsiCodePage(), 1252u);
}

// The rows show the selector: 0 gives the ANSI page (é to \xE9, Ж to '?'), 1 gives UTF-16 low byte
// first (a pair as four bytes), 2 gives UTF-8, and other values such as 7 or -1 also give UTF-8.
// Empty text gives no bytes in any of them, so no byte order mark is written.
struct TEncodeCase {
    std::u16string Text;
    int Encoding;
    std::string Bytes;
};

class EncodeTextTest : public testing::TestWithParam<TEncodeCase> {};

TEST_P(EncodeTextTest, Encodes) {
    EXPECT_EQ(EncodeText(GetParam().Text, GetParam().Encoding), GetParam().Bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeTextTest,
    testing::Values(TEncodeCase{u"\u00E9", 0, "\xE9"},
                    TEncodeCase{u"\u00E9", 1, std::string("\xE9\x00", 2)},
                    TEncodeCase{u"\u00E9", 2, "\xC3\xA9"},
                    TEncodeCase{u"abc", 1, std::string("a\0b\0c\0", 6)},
                    TEncodeCase{u"\U0001F600", 1, std::string("\x3D\xD8\x00\xDE", 4)},
                    TEncodeCase{u"\u0416", 0, "?"}, TEncodeCase{u"\u00E9", 7, "\xC3\xA9"},
                    TEncodeCase{u"\u00E9", -1, "\xC3\xA9"}, TEncodeCase{u"", 0, ""},
                    TEncodeCase{u"", 1, ""}, TEncodeCase{u"", 2, ""}));

// Text from the command line: valid in its character set or refused, never patched up.
TEST(CodePageTest, StrictDecodingRefusesWhatTheSetDoesNotDefine) {
    // Text is nullopt where decoding must be refused. 'utf8' is accepted as well as 'UTF-8', and
    // an unknown set name is refused like invalid bytes.
    const struct {
        const char* Charset;
        std::string Bytes;
        std::optional<std::u16string> Text;
    } rows[] = {
        {"UTF-8", "a\xC3\xA4", u"a\u00E4"},
        {"utf8", "\xEF\xBF\xBD", u"\uFFFD"}, // a real U+FFFD is valid
        {"UTF-8", "", u""},
        {"UTF-8", "\xFF", std::nullopt},
        {"UTF-8", "\xFE", std::nullopt},
        {"UTF-8", "a\xC3", std::nullopt},        // cut short
        {"UTF-8", "\xC0\xAF", std::nullopt},     // overlong
        {"UTF-8", "\xED\xA0\x80", std::nullopt}, // a surrogate
        {"ISO-8859-1", "\xE4\xFF", u"\u00E4\u00FF"},
        {"EUC-JP", "\xC6\xFC", u"\u65E5"},
        {"EUC-JP", "\xC6", std::nullopt}, // a lead byte alone at the end
        {"EUC-JP", "\xFF\xFF", std::nullopt},
        {"NO-SUCH-SET", "a", std::nullopt},
    };
    // PrintToString escapes the bytes, so a failing row stays readable despite unprintable input.
    for (const auto& row : rows)
        EXPECT_EQ(StrictCharsetToWide(row.Charset, row.Bytes), row.Text)
            << row.Charset << " " << testing::PrintToString(row.Bytes);
}

TEST(CodePageTest, UnrepresentableCharactersAreFoundByTheRoundTrip) {
    // Lost holds code points, so a pair is one char32_t and a lone surrogate keeps its own value.
    // Encoding uses the same numbers as EncodeText. The literal '?' in the first row is not
    // reported, so the result cannot come from counting '?' in the encoded output.
    const struct {
        std::u16string Text;
        int Encoding;
        std::u32string Lost;
    } rows[] = {
        {u"abc\u00E9\u20AC?", 0, U""},                      // all in code page 1252
        {u"a\u6F22\u0416\u6F22\u00E9", 0, U"\u6F22\u0416"}, // each once, in order
        {u"x\U0001F600y", 0, U"\U0001F600"},                // a pair is one character
        {u"a\xD800"
         u"b",
         0, U"\xD800"},
        {u"\u6F22\U0001F600", 2, U""},
        {u"a\xDC00", 2, U"\xDC00"}, // UTF-8 has no lone surrogates
        {u"a\xDC00\u6F22", 1, U""}, // UTF-16 carries every code unit
        {u"", 0, U""},
    };
    for (const auto& row : rows) {
        const std::vector<char32_t> lost = UnrepresentableCharacters(row.Text, row.Encoding);
        // &row - rows is the row's index, shown on failure.
        EXPECT_EQ(std::u32string(lost.begin(), lost.end()), row.Lost)
            << "encoding " << row.Encoding << ", row " << &row - rows;
    }
}

} // namespace
