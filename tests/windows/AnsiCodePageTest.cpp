// The ANSI code page and the locale as Windows gives them. The suite runs once per code page
// the test registration chooses through the locale (CORVANTH_EXPECTED_ACP tells which).

#include "ProgramRun.h"
#include "filehash/FileDigest.h"
#include "platform/AsciiText.h"
#include "platform/CodePage.h"
#include "platform/Locale.h"
#include "platform/TextEncoding.h"

#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

uint32_t ExpectedNumber(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr ? static_cast<uint32_t>(std::stoul(value, nullptr, 0)) : 0;
}

struct TAnsiCase {
    uint32_t CodePage;
    std::wstring Text;
    std::string Bytes;
    bool Lost; // the code page cannot carry the text
};

// Characters that each code page holds, and ones it lacks: replaced by the default character, or
// by a best-fit letter, as the system's conversion does without flags.
const TAnsiCase AnsiCases[] = {
    {1252, L"\u00E9", "\xE9", false},
    {1252, L"\u20AC\u00FF", "\x80\xFF", false},
    {1252, L"\u0416", "?", true},
    {1251, L"\u0416\u044F", "\xC6\xFF", false},
    {1251, L"\u65E5", "?", true},
    {1251, L"\u00E9", "e", true},
    {932, L"\u65E5\u672C", "\x93\xFA\x96\x7B", false},
    {932, L"A\uFF71", "A\xB1", false},
};

std::u16string Utf16(const std::wstring& text) {
    return std::u16string(text.begin(), text.end());
}

TEST(AnsiCodePage, IsTheOneTheLocaleChose) {
    const uint32_t expected = ExpectedNumber("CORVANTH_EXPECTED_ACP");
    ASSERT_NE(expected, 0u) << "CORVANTH_EXPECTED_ACP is not set";
    EXPECT_EQ(GetACP(), expected);
    EXPECT_EQ(AnsiCodePage(), expected);
    EXPECT_EQ(UserDefaultLCID(), ExpectedNumber("CORVANTH_EXPECTED_LCID"));
}

TEST(AnsiCodePage, TextPageEncodesThroughTheSystem) {
    int checked = 0;
    for (const TAnsiCase& c : AnsiCases) {
        if (c.CodePage != GetACP())
            continue;
        ++checked;
        EXPECT_EQ(EncodeText(Utf16(c.Text), 0), c.Bytes) << c.CodePage;
        if (!c.Lost) {
            EXPECT_EQ(CodePageToWide(AnsiCodePage(), c.Bytes), Utf16(c.Text)) << c.CodePage;
        }
    }
    EXPECT_GT(checked, 0) << "no case for code page " << GetACP();
}

// The wide command line reaches the ANSI encoding of corvanth-sum unchanged, and a character
// the code page cannot carry is named on standard error, best-fit replacements too.
TEST(AnsiCodePage, SumProgramHashesTextInIt) {
    for (const TAnsiCase& c : AnsiCases) {
        if (c.CodePage != GetACP())
            continue;
        const TProgramRun run = RunProgram(SumProgramPath(), {L"-a", L"sha256", L"-t", c.Text},
                                           std::filesystem::temp_directory_path());
        EXPECT_EQ(run.Status, 0u);
        EXPECT_EQ(run.Out, AsciiLowerCase(
                               DigestOfBuffer(TAlgorithm::SHA256, c.Bytes.data(), c.Bytes.size())) +
                               "\r\n")
            << c.CodePage;
        EXPECT_EQ(run.Err.empty(), !c.Lost) << c.CodePage << ": " << run.Err;
    }
}

} // namespace
