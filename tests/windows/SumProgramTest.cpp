// corvanth-sum.exe end to end, and the engine beneath it, where Windows differs from POSIX:
// wide arguments and names, share modes, long paths, CR LF lists and backslashes, binary
// standard input, and the version resource found through the program's own path.

#include "ProgramRun.h"
#include "filehash/FileDigest.h"
#include "io/DigStream.h"
#include "platform/AsciiText.h"
#include "platform/Executable.h"

#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const std::pair<const wchar_t*, TAlgorithm> Algorithms[] = {
    {L"crc32", TAlgorithm::CRC32},   {L"sha1", TAlgorithm::SHA1}, {L"sha256", TAlgorithm::SHA256},
    {L"sha512", TAlgorithm::SHA512}, {L"md5", TAlgorithm::MD5},
};

// As corvanth-sum prints it: lower case.
std::string Digest(TAlgorithm algorithm, const std::string& bytes) {
    return AsciiLowerCase(DigestOfBuffer(algorithm, bytes.data(), bytes.size()));
}

std::string Utf8(const std::wstring& text) {
    const std::u8string bytes = fs::path(text).u8string();
    return std::string(bytes.begin(), bytes.end());
}

class SumProgramOnWindows : public testing::Test {
protected:
    void SetUp() override {
        FDir = fs::temp_directory_path() /
               (L"corvanth-windows-" + std::to_wstring(GetCurrentProcessId()));
        fs::create_directories(FDir);
    }
    void TearDown() override { fs::remove_all(SystemFileName(FDir)); }

    fs::path Write(const fs::path& name, const std::string& content) {
        const fs::path path = FDir / name;
        std::ofstream(SystemFileName(path), std::ios::binary) << content;
        return path;
    }

    TProgramRun Run(const std::vector<std::wstring>& args, const std::string& input = {}) {
        return RunProgram(SumProgramPath(), args, FDir, input);
    }

    fs::path FDir;
};

// -t in each encoding, from the wide command line: characters of the ANSI code page (this
// run's is 1252), of the Basic Multilingual Plane outside it, and beyond it (a surrogate pair).
TEST_F(SumProgramOnWindows, WideTextArgumentsInEveryEncoding) {
    const struct {
        std::wstring Text;
        const wchar_t* Encoding;
        std::string Bytes;
    } cases[] = {
        {L"\u00E9", L"ansi", "\xE9"},
        {L"\u00E9", L"unicode", std::string("\xE9\x00", 2)},
        {L"\u00E9", L"utf8", "\xC3\xA9"},
        {L"\u65E5\u672C", L"ansi", "??"},
        {L"\u65E5\u672C", L"unicode", "\xE5\x65\x2C\x67"},
        {L"\u65E5\u672C", L"utf8", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {L"\U0001F600", L"unicode", std::string("\x3D\xD8\x00\xDE", 4)},
        {L"\U0001F600", L"utf8", "\xF0\x9F\x98\x80"},
        {L"a \"b\" \\", L"utf8", "a \"b\" \\"},
    };
    ASSERT_EQ(GetACP(), 1252u);
    for (const auto& c : cases) {
        const TProgramRun run = Run({L"-a", L"sha1", L"-t", c.Text, L"-e", c.Encoding});
        EXPECT_EQ(run.Status, 0u) << run.Err;
        EXPECT_EQ(run.Out, Digest(TAlgorithm::SHA1, c.Bytes) + "\r\n") << Utf8(c.Encoding);
    }
}

// Names the ANSI code page cannot hold are opened by their wide form and printed in UTF-8; the
// list the program writes (CR LF line ends) checks back.
TEST_F(SumProgramOnWindows, NamesOutsideTheAnsiCodePage) {
    const std::wstring names[] = {L"\u0416\u0443\u043A.txt", L"\u65E5\u672C.txt", L"\U0001F600.txt",
                                  L"caf\u00E9.txt"};
    std::string expected;
    std::vector<std::wstring> args{L"-a", L"sha256"};
    for (const std::wstring& name : names) {
        const std::string content = "content of " + Utf8(name);
        Write(name, content);
        args.push_back(name);
        expected += Digest(TAlgorithm::SHA256, content) + "  " + Utf8(name) + "\r\n";
    }
    const TProgramRun run = Run(args);
    EXPECT_EQ(run.Status, 0u) << run.Err;
    EXPECT_EQ(run.Out, expected);

    Write(L"list.sha256", run.Out);
    const TProgramRun check = Run({L"-a", L"sha256", L"-c", L"list.sha256"});
    EXPECT_EQ(check.Status, 0u) << check.Err;
    for (const std::wstring& name : names)
        EXPECT_NE(check.Out.find(Utf8(name) + ": OK\r\n"), std::string::npos) << check.Out;
}

// A file another program holds open for writing (sharing reading only, as loggers do) is hashed
// with every algorithm, in process and by corvanth-sum.exe.
TEST_F(SumProgramOnWindows, FileHeldOpenForWriting) {
    const fs::path path = FDir / L"held.log";
    const HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    const std::string content(10000, 'w');
    DWORD written = 0;
    ASSERT_TRUE(
        WriteFile(writer, content.data(), static_cast<DWORD>(content.size()), &written, nullptr));

    // The system does enforce the writer's terms: a reader that will not share writing is refused.
    const HANDLE strict = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(strict, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (strict != INVALID_HANDLE_VALUE)
        CloseHandle(strict);

    for (const auto& [name, algorithm] : Algorithms) {
        const std::string digest = Digest(algorithm, content);
        EXPECT_EQ(AsciiLowerCase(DigestOfFile(algorithm, path)), digest) << Utf8(name);
        const TProgramRun run = Run({L"-a", name, L"held.log"});
        EXPECT_EQ(run.Status, 0u) << run.Err;
        EXPECT_EQ(run.Out, digest + "  held.log\r\n");
    }
    CloseHandle(writer);
}

// Past MAX_PATH the name handed to the system is the absolute \\?\ form, with "/", "." and ".."
// resolved beforehand (the prefix turns the system's own resolving off).
TEST(SystemFileName, LongPathsTakeTheExtendedForm) {
    const std::wstring folder(150, L'f'), file(150, L'n');
    const std::wstring here = fs::current_path().wstring();
    const struct {
        std::wstring Name;
        std::wstring Expected;
    } cases[] = {
        {L"short.txt", L"short.txt"},
        {folder + L"/./x/../" + file, LR"(\\?\)" + here + L"\\" + folder + L"\\" + file},
        {LR"(\\server\share\)" + folder + L"\\" + file,
         LR"(\\?\UNC\server\share\)" + folder + L"\\" + file},
        {LR"(\\?\C:\)" + folder + L"\\..\\" + file, LR"(\\?\C:\)" + folder + L"\\..\\" + file},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemFileName(c.Name).wstring(), c.Expected) << Utf8(c.Name);
}

// Wine opens long plain paths too, so this shows only that the extended form works end to end;
// the test above shows that it is the form handed to the system.
TEST_F(SumProgramOnWindows, FilesPastMaxPath) {
    std::vector<fs::path> folders{FDir};
    for (int i = 0; i < 6; ++i) {
        folders.push_back(folders.back() / std::wstring(60, wchar_t(L'a' + i)));
        ASSERT_TRUE(CreateDirectoryW(SystemFileName(folders.back()).c_str(), nullptr));
    }
    const fs::path path = folders.back() / L"long.txt";
    ASSERT_GT(path.wstring().size(), 400u);
    Write(fs::relative(path, FDir), "far away");

    const std::string digest = Digest(TAlgorithm::MD5, "far away");
    EXPECT_EQ(AsciiLowerCase(DigestOfFile(TAlgorithm::CRC32, path)),
              Digest(TAlgorithm::CRC32, "far away"));
    EXPECT_EQ(AsciiLowerCase(DigestOfFile(TAlgorithm::MD5, path)), digest);
    // Forward slashes keep the printed names free of escapes.
    for (const fs::path& name : {path, fs::relative(path, FDir)}) {
        const TProgramRun run = Run({name.generic_wstring()});
        EXPECT_EQ(run.Status, 0u) << run.Err;
        EXPECT_EQ(run.Out, digest + "  " + Utf8(name.generic_wstring()) + "\r\n");
    }

    // The C runtime's folder walk stops at MAX_PATH: clear the far end here.
    EXPECT_TRUE(DeleteFileW(SystemFileName(path).c_str()));
    for (std::size_t i = folders.size() - 1; i > 0; --i)
        EXPECT_TRUE(RemoveDirectoryW(SystemFileName(folders[i]).c_str()));
}

// Lists as Windows tools write them: CR LF line ends, backslashes between folders, either mode.
TEST_F(SumProgramOnWindows, CheckReadsWindowsLists) {
    fs::create_directory(FDir / L"sub");
    Write(L"sub\\one.txt", "one");
    Write(L"sub\\two.txt", "two");
    const std::string list = Digest(TAlgorithm::MD5, "one") + "  sub\\one.txt\r\n" +
                             Digest(TAlgorithm::MD5, "two") + " *sub\\two.txt\r\n" +
                             Digest(TAlgorithm::MD5, "two") + "  sub/two.txt\r\n";
    Write(L"list.md5", list);
    const TProgramRun run = Run({L"-c", L"list.md5"});
    EXPECT_EQ(run.Status, 0u) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Out.find("FAILED"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("sub/two.txt: OK\r\n"), std::string::npos) << run.Out;

    // A wrong digest still fails: the CR was not taken into the name or the digest.
    Write(L"bad.md5", Digest(TAlgorithm::MD5, "one") + "  sub\\two.txt\r\n");
    const TProgramRun bad = Run({L"-c", L"bad.md5"});
    EXPECT_EQ(bad.Status, 1u);
    EXPECT_NE(bad.Out.find(": FAILED\r\n"), std::string::npos) << bad.Out;
}

// Standard input is read as bytes: no CR LF translation, no end at Ctrl-Z.
TEST_F(SumProgramOnWindows, StandardInputIsBinary) {
    const std::string input("a\r\nb\nc\x1A"
                            "d\r",
                            9);
    for (const std::vector<std::wstring>& args :
         {std::vector<std::wstring>{}, std::vector<std::wstring>{L"-"}}) {
        const TProgramRun run = Run(args, input);
        EXPECT_EQ(run.Status, 0u) << run.Err;
        EXPECT_EQ(run.Out, Digest(TAlgorithm::MD5, input) + "  -\r\n");
    }
}

// --version reads the version resource of the program's own file, found through
// GetModuleFileNameW, also from a folder whose name the ANSI code page cannot hold.
TEST_F(SumProgramOnWindows, VersionFromTheProgramsOwnResource) {
    const fs::path folder = FDir / L"\u041F\u0440\u043E\u0433 \u65E5\u672C";
    fs::create_directories(folder);
    fs::copy_file(SumProgramPath(), folder / L"corvanth-sum.exe");
    const TProgramRun run = RunProgram(folder / L"corvanth-sum.exe", {L"--version"}, FDir);
    EXPECT_EQ(run.Status, 0u) << run.Err;
    EXPECT_EQ(run.Out, "corvanth-sum 1.0.1.11\r\n");

    // This test program has no version resource: the version is not a built-in text.
    EXPECT_EQ(ExecutableVersion(), "");
    EXPECT_EQ(ExecutablePath().filename(), L"corvanth_windows_tests.exe");
}

} // namespace
