// End to end: runs the built corvanth-sum in a folder of fixture files.
#include "hash/FileDigest.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Args = std::vector<std::string>;

struct TRun {
    int Status;
    std::string Out;
    std::string Err;
};

const std::pair<const char*, TAlgorithm> Algorithms[] = {
    {"crc32", TAlgorithm::CRC32},   {"sha1", TAlgorithm::SHA1}, {"sha256", TAlgorithm::SHA256},
    {"sha512", TAlgorithm::SHA512}, {"md5", TAlgorithm::MD5},
};

std::string UpperHex(const unsigned char* data, std::size_t length) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

std::string Lower(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// OpenSSL's digest for the four standard algorithms; the engine's for the program's own CRC.
std::string ExpectedDigest(TAlgorithm algorithm, std::string_view data) {
    const EVP_MD* md = nullptr;
    switch (algorithm) {
    case TAlgorithm::CRC32:
        return DigestOfBuffer(algorithm, data.data(), data.size());
    case TAlgorithm::SHA1:
        md = EVP_sha1();
        break;
    case TAlgorithm::SHA256:
        md = EVP_sha256();
        break;
    case TAlgorithm::SHA512:
        md = EVP_sha512();
        break;
    case TAlgorithm::MD5:
        md = EVP_md5();
        break;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EXPECT_EQ(EVP_Digest(data.data(), data.size(), digest, &length, md, nullptr), 1);
    return UpperHex(digest, length);
}

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class SumProgram : public testing::Test {
protected:
    static void SetUpTestSuite() {
        std::signal(SIGPIPE, SIG_IGN); // a child that stops reading must not end the test
        std::string pattern = (fs::temp_directory_path() / "corvanth-sum-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Root = pattern;
        Files = Root / "files";
        fs::create_directory(Files);
        fs::create_directory(Files / "folder");

        // Crosses the 8192-byte read chunk and the 64 KiB pipe buffer.
        Big.resize(100003);
        uint32_t seed = 12345;
        for (char& c : Big) {
            seed = seed * 1103515245u + 12345u;
            c = char(seed >> 24);
        }
        for (const auto& [name, content] : FixtureFiles())
            Write(name, content);
    }

    static void TearDownTestSuite() { fs::remove_all(Root); }

    static std::vector<std::pair<std::string, std::string>> FixtureFiles() {
        return {{"empty", ""}, {"a", "a"}, {"abc", "abc"}, {"digits", "123456789"}, {"big", Big}};
    }

    static void Write(const std::string& name, std::string_view content) {
        std::ofstream(Files / name, std::ios::binary) << content;
    }

    // Runs the program in the fixture folder (or in folder), with input on a pipe as its
    // standard input and a locale whose ANSI code page is 1252 (or the locale variables given).
    // command, when given, runs the program in place of the built one. With oneStream,
    // complaints go to the standard output too, so their place among the results shows.
    static TRun Run(const Args& args, std::string_view input = {}, const Args& command = {},
                    const fs::path& folder = {}, const Args& locale = {"LC_ALL=en_US.UTF-8"},
                    bool oneStream = false) {
        const fs::path outPath = Root / "stdout", errPath = Root / "stderr";
        const int outFd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int errFd =
            oneStream ? fcntl(outFd, F_DUPFD_CLOEXEC, 0)
                      : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        int inPipe[2];
        EXPECT_TRUE(outFd >= 0 && errFd >= 0 && pipe2(inPipe, O_CLOEXEC) == 0);

        std::vector<std::string> environment = locale;
        for (char** entry = environ; *entry; ++entry) {
            const std::string_view variable(*entry);
            if (!variable.starts_with("LC_ALL=") && !variable.starts_with("LC_MESSAGES=") &&
                !variable.starts_with("LANG=") && !variable.starts_with("LOCPATH="))
                environment.emplace_back(variable);
        }
        std::vector<char*> envp, argv;
        for (std::string& variable : environment)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        Args arguments = command.empty() ? Args{CORVANTH_SUM_PATH} : command;
        arguments.insert(arguments.end(), args.begin(), args.end());
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);

        const pid_t child = fork();
        if (child == 0) {
            dup2(inPipe[0], 0);
            dup2(outFd, 1);
            dup2(errFd, 2);
            if (chdir(folder.empty() ? Files.c_str() : folder.c_str()) == 0)
                execvpe(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        close(inPipe[0]);
        close(outFd);
        close(errFd);
        for (std::size_t written = 0; written < input.size();) {
            const ssize_t n = write(inPipe[1], input.data() + written, input.size() - written);
            if (n <= 0)
                break;
            written += std::size_t(n);
        }
        close(inPipe[1]);
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWhole(outPath),
                ReadWhole(errPath)};
    }

    static TRun RunOneStream(const Args& args, std::string_view input = {}) {
        return Run(args, input, {}, {}, {"LC_ALL=en_US.UTF-8"}, true);
    }

    static inline fs::path Root, Files;
    static inline std::string Big;
};

TEST_F(SumProgram, HashesFilesLikeOpenSSLAndTheKnownCRCs) {
    const std::map<std::string, std::string> knownCRCs{
        {"empty", "00000000"}, {"a", "0AFF043A"}, {"abc", "55129B27"}, {"digits", "7DC08C09"}};
    for (const auto& [algorithmName, algorithm] : Algorithms) {
        SCOPED_TRACE(algorithmName);
        Args args{"-a", algorithmName};
        std::string expected;
        for (const auto& [name, content] : FixtureFiles()) {
            args.push_back(name);
            const bool known = algorithm == TAlgorithm::CRC32 && knownCRCs.contains(name);
            expected += (known ? knownCRCs.at(name) : ExpectedDigest(algorithm, content)) + "  " +
                        name + "\n";
        }
        const TRun run = Run(args);
        EXPECT_EQ(run.Out, expected);
        EXPECT_EQ(run.Err, "");
        EXPECT_EQ(run.Status, 0);
    }
}

TEST_F(SumProgram, LowerPrintsLowerCaseDigits) {
    EXPECT_EQ(Run({"-l", "-a", "crc32", "a"}).Out, "0aff043a  a\n");
    EXPECT_EQ(Run({"--lower", "abc"}).Out, "900150983cd24fb0d6963f7d28e17f72  abc\n");
}

// Standard input and pipes have no size to go by: they must be read to their end, through
// the same engine, and give the digest of the same bytes in a file.
TEST_F(SumProgram, StandardInputAndPipesAreReadToTheirEnd) {
    for (const auto& [algorithmName, algorithm] : Algorithms) {
        SCOPED_TRACE(algorithmName);
        const std::string digest = ExpectedDigest(algorithm, Big);
        EXPECT_EQ(Run({"-a", algorithmName}, Big).Out, digest + "  -\n");
        EXPECT_EQ(Run({"-a", algorithmName, "-"}, Big).Out, digest + "  -\n");
        EXPECT_EQ(Run({"-a", algorithmName, "/dev/stdin"}, Big).Out, digest + "  /dev/stdin\n");
    }
    EXPECT_EQ(Run({"-a", "crc32"}, "123456789").Out, "7DC08C09  -\n");
}

// What md5sum prints for a file, upper-cased as ours: "DIGEST  NAME\n".
std::string PeerLine(const std::string& name) {
    std::FILE* peer = popen(("md5sum " + name).c_str(), "r");
    std::string line;
    for (int c; peer != nullptr && (c = std::fgetc(peer)) != EOF;)
        line += char(c);
    if (peer == nullptr || pclose(peer) != 0)
        return {};
    for (std::size_t i = 0; i < line.find(' '); ++i)
        line[i] = char(std::toupper(static_cast<unsigned char>(line[i])));
    return line;
}

// proc and sys files report sizes they do not hold (0, 4096): hashed and checked as md5sum reads
// them, to their end.
TEST_F(SumProgram, ProcAndSysFilesAgreeWithMd5sum) {
    for (const std::string name :
         {"/proc/version", "/sys/kernel/mm/transparent_hugepage/enabled"}) {
        if (!fs::exists(name))
            continue;
        SCOPED_TRACE(name);
        const std::string expected = PeerLine(name);
        ASSERT_FALSE(expected.empty());
        ASSERT_NE(expected.substr(0, 32), ExpectedDigest(TAlgorithm::MD5, ""));
        EXPECT_EQ(Run({"-a", "md5", name}).Out, expected);
        const TRun checked = Run({"-a", "md5", "-c", "-"}, expected);
        EXPECT_EQ(checked.Out, name + ": OK\n");
        EXPECT_EQ(checked.Status, 0);
        const TRun crc = Run({"-a", "crc32", name});
        EXPECT_EQ(crc.Out, ExpectedDigest(TAlgorithm::CRC32, ReadWhole(name)) + "  " + name + "\n");
    }
}

TEST_F(SumProgram, TextIsEncodedAsOnTheTextPage) {
    using namespace std::string_literals;
    const std::tuple<Args, std::string> cases[] = {
        {{"-t", "é"}, "\xE9"}, // ANSI code page 1252
        {{"-t", "é", "-e", "unicode"}, "\xE9\x00"s},
        {{"-t", "é", "-e", "utf8"}, "\xC3\xA9"},
        {{"-t", "abc", "-e", "unicode"}, "a\0b\0c\0"s},
        {{"-t", "Ж"}, "?"}, // not in code page 1252
        {{"-t", ""}, ""},
    };
    for (const auto& [args, bytes] : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const TRun run = Run(args);
        EXPECT_EQ(run.Out, ExpectedDigest(TAlgorithm::MD5, bytes) + "\n");
        EXPECT_EQ(run.Status, 0);
    }
    EXPECT_EQ(Run({"-a", "crc32", "-t", "123456789"}).Out, "7DC08C09\n");
    EXPECT_EQ(Run({"-la", "sha1", "-t", "abc"}).Out,
              Lower(ExpectedDigest(TAlgorithm::SHA1, "abc")) + "\n");
}

// The text is the characters typed, decoded by the locale's character set: bytes that are not
// text in it are refused, not hashed as "?" or U+FFFD.
TEST_F(SumProgram, TextIsDecodedByTheLocalesCharacterSet) {
    const std::string question = ExpectedDigest(TAlgorithm::MD5, "?");
    for (const std::string& bytes : {std::string("\xFF"), std::string("\xFE"), std::string("a\xC3"),
                                     std::string("\xED\xA0\x80")}) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        const TRun run = Run({"-t", bytes});
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err, "corvanth-sum: the text is not valid in the locale's character set "
                           "(UTF-8)\nTry 'corvanth-sum --help' for more information.\n");
        EXPECT_EQ(run.Status, 2);
    }
    EXPECT_EQ(Run({"-t", "?"}).Out, question + "\n");

    // A Latin-1 terminal: its "ä" is one byte, E4, and the same character in every encoding.
    const fs::path locales = Root / "locales";
    fs::create_directory(locales);
    const std::string make = "localedef -i de_DE -f ISO-8859-1 " +
                             (locales / "de_DE.ISO-8859-1").string() + " >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0)
        GTEST_SKIP() << "localedef cannot make a Latin-1 locale here";
    const Args latin1{"LC_ALL=de_DE.ISO-8859-1", "LOCPATH=" + locales.string()};
    const std::pair<Args, std::string> rows[] = {
        {{"-t", "\xE4"}, "\xE4"},
        {{"-t", "\xE4", "-e", "utf8"}, "\xC3\xA4"},
        {{"-t", "\xE4\xFF", "-e", "unicode"}, std::string("\xE4\0\xFF\0", 4)},
    };
    for (const auto& [args, hashed] : rows) {
        SCOPED_TRACE(testing::PrintToString(args));
        const TRun run = Run(args, {}, {}, {}, latin1);
        EXPECT_EQ(run.Out, ExpectedDigest(TAlgorithm::MD5, hashed) + "\n");
        EXPECT_EQ(run.Err, "");
        EXPECT_EQ(run.Status, 0);
    }
}

// Characters the ANSI code page lacks are hashed as it carries them ("?"), and the user is told.
TEST_F(SumProgram, TextTheCodePageCannotCarryIsHashedWithAWarning) {
    const TRun run = Run({"-t", "\xE6\xBC\xA2\xC3\xA9\xD0\x96\xE6\xBC\xA2"}); // 漢éЖ漢
    EXPECT_EQ(run.Out, ExpectedDigest(TAlgorithm::MD5, "?\xE9??") + "\n");
    EXPECT_EQ(run.Err, "corvanth-sum: WARNING: code page 1252 cannot represent '\xE6\xBC\xA2' "
                       "(U+6F22), '\xD0\x96' (U+0416); the digest is of the text as the code "
                       "page carries it\n");
    EXPECT_EQ(run.Status, 0);
    for (const Args& args : {Args{"-t", "\xC3\xA9?"}, Args{"-t", "\xE6\xBC\xA2", "-e", "utf8"},
                             Args{"-t", "\xE6\xBC\xA2", "-e", "unicode"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        EXPECT_EQ(Run(args).Err, "");
    }
}

TEST_F(SumProgram, UnreadableFilesAreReportedAndTheOthersHashed) {
    const TRun run = Run({"missing", "abc", "folder", "a"});
    EXPECT_EQ(run.Out, ExpectedDigest(TAlgorithm::MD5, "abc") + "  abc\n" +
                           ExpectedDigest(TAlgorithm::MD5, "a") + "  a\n");
    EXPECT_EQ(run.Err, "corvanth-sum: missing: No such file or directory\n"
                       "corvanth-sum: folder: Is a directory\n");
    EXPECT_EQ(run.Status, 1);
}

// As root every file is readable: the run then drops to an unprivileged user, with a copy of the
// program that user may run wherever the build lies. A readable file in the same folder shows
// that the refusal is the file's, not its folder's.
TEST_F(SumProgram, UnpermittedFileIsReported) {
    std::string pattern = (fs::temp_directory_path() / "corvanth-denied-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    std::ofstream(folder / "secret") << "x";
    std::ofstream(folder / "control") << "y";
    fs::permissions(folder / "secret", fs::perms::none);
    fs::permissions(folder / "control",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Args asUser;
    if (geteuid() == 0) {
        fs::copy_file(CORVANTH_SUM_PATH, folder / "corvanth-sum");
        asUser = {"setpriv",
                  "--reuid=nobody",
                  "--regid=nogroup",
                  "--clear-groups",
                  "--",
                  (folder / "corvanth-sum").string()};
    }
    const TRun run = Run({"secret", "control"}, {}, asUser, folder);
    const TRun checked =
        Run({"-c", "-"}, ExpectedDigest(TAlgorithm::MD5, "x") + "  secret\n", asUser, folder);
    fs::remove_all(folder);
    EXPECT_EQ(run.Out, ExpectedDigest(TAlgorithm::MD5, "y") + "  control\n");
    EXPECT_EQ(run.Err, "corvanth-sum: secret: Permission denied\n");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(checked.Out, "secret: FAILED open or read\n");
    EXPECT_EQ(checked.Status, 1);
}

// A NUL in a line would report a name other than the one checked, and write a NUL.
TEST_F(SumProgram, CheckLineWithNulIsImproperlyFormatted) {
    const std::string abc = ExpectedDigest(TAlgorithm::MD5, "abc");
    const TRun run =
        Run({"-c", "-"}, abc + "  abc" + std::string(1, '\0') + "junk\n" + abc + "  abc\n");
    EXPECT_EQ(run.Out, "abc: OK\n");
    EXPECT_EQ(run.Err, "corvanth-sum: WARNING: 1 line is improperly formatted\n");
    EXPECT_EQ(run.Status, 1);
}

TEST_F(SumProgram, CheckRefusesListsItCannotUse) {
    const TRun wrongAlgorithm = Run({"-c", "-"}, ExpectedDigest(TAlgorithm::SHA1, "a") + "  a\n");
    EXPECT_EQ(wrongAlgorithm.Out, "");
    EXPECT_EQ(wrongAlgorithm.Err,
              "corvanth-sum: standard input: no properly formatted checksum lines found\n");
    EXPECT_EQ(wrongAlgorithm.Status, 1);

    const TRun missingList = Run({"-c", "nolist"});
    EXPECT_EQ(missingList.Err, "corvanth-sum: nolist: No such file or directory\n");
    EXPECT_EQ(missingList.Status, 1);
}

TEST_F(SumProgram, NamesWithNewlineOrBackslashStayOnOneLine) {
    Write("new\nline", "x");
    Write("back\\slash", "y");
    const std::string x = ExpectedDigest(TAlgorithm::CRC32, "x");
    const std::string y = ExpectedDigest(TAlgorithm::CRC32, "y");
    const TRun hashed = Run({"-a", "crc32", "new\nline", "back\\slash"});
    EXPECT_EQ(hashed.Out, "\\" + x + "  new\\nline\n\\" + y + "  back\\\\slash\n");

    const TRun checked = Run({"-a", "crc32", "-c", "-"}, hashed.Out);
    EXPECT_EQ(checked.Out, "\\new\\nline: OK\n\\back\\\\slash: OK\n");
    EXPECT_EQ(checked.Status, 0);
}

// Any number of jobs prints what one job prints, byte for byte and in the same order, complaints
// included, with the same exit status; standard input is read once, at its turn. The operands
// are more than the jobs' window, slow ones come first, and files fail among them.
TEST_F(SumProgram, JobsPrintWhatOneJobPrints) {
    Args names;
    for (int i = 0; i < 150; ++i) {
        const std::string name = std::to_string(i).insert(0, 1, 'n');
        Write(name, std::string(std::size_t(i * 37 % 1000), char(i)));
        names.insert(names.end(), {"big", name, i % 50 == 0 ? "missing" : "a"});
    }
    for (const Args& tail : {Args{"-", "folder", "-"}, Args{"digits"}}) {
        Args operands = names;
        operands.insert(operands.end(), tail.begin(), tail.end());
        for (const auto& [algorithm, kind] : {Algorithms[0], Algorithms[2]}) {
            SCOPED_TRACE(std::string(algorithm) + " " + tail.front());
            Args oneJob{"-a", algorithm, "-j", "1"};
            oneJob.insert(oneJob.end(), operands.begin(), operands.end());
            const TRun expected = RunOneStream(oneJob, Big);
            ASSERT_EQ(expected.Status, 1);
            EXPECT_NE(
                expected.Out.find("  n50\ncorvanth-sum: missing: No such file or directory\n"),
                std::string::npos);
            if (tail.front() == "-") {
                EXPECT_TRUE(expected.Out.ends_with(ExpectedDigest(kind, Big) +
                                                   "  -\ncorvanth-sum: folder: Is a directory\n" +
                                                   ExpectedDigest(kind, "") + "  -\n"));
            }

            // The same list through the check mode, with a line of the wrong length, and
            // standard input named in the list read from it: the rest of the list is its content.
            Args hashOnly{"-a", algorithm, "-j", "1"};
            hashOnly.insert(hashOnly.end(), names.begin(), names.end());
            const std::string list =
                Run(hashOnly).Out + "0123  abc\n" + ExpectedDigest(kind, "rest\n") + "  -\nrest\n";
            const TRun expectedCheck = RunOneStream({"-a", algorithm, "-j", "1", "-c", "-"}, list);
            ASSERT_EQ(expectedCheck.Status, 1);
            EXPECT_NE(expectedCheck.Out.find("\na: OK\n-: OK\n"), std::string::npos);

            for (const Args& jobs : {Args{"-j", "2"}, Args{"--jobs=7"}, Args{}}) {
                SCOPED_TRACE(testing::PrintToString(jobs));
                Args args{"-a", algorithm};
                args.insert(args.end(), jobs.begin(), jobs.end());
                Args check = args;
                args.insert(args.end(), operands.begin(), operands.end());
                const TRun run = RunOneStream(args, Big);
                EXPECT_EQ(run.Out, expected.Out);
                EXPECT_EQ(run.Status, expected.Status);

                check.insert(check.end(), {"-c", "-"});
                const TRun checked = RunOneStream(check, list);
                EXPECT_EQ(checked.Out, expectedCheck.Out);
                EXPECT_EQ(checked.Status, expectedCheck.Status);
            }
        }
    }
}

// Sets an environment variable for the runs started while it is alive.
class TScopedVariable {
public:
    TScopedVariable(const char* name, const char* value) : FName(name) { setenv(name, value, 1); }
    ~TScopedVariable() { unsetenv(FName); }

private:
    const char* FName;
};

// Many files of mixed sizes, with files too large for the lanes, failures and standard input
// among them: with the lanes (on however many jobs) the program prints, byte for byte, what it
// prints when every file goes through the single stream.
TEST_F(SumProgram, LanesPrintWhatTheSingleStreamPrints) {
    Args names;
    for (int i = 0; i < 90; ++i) {
        const std::string name = "lane" + std::to_string(i);
        // 0 to 63 bytes past whole blocks, so the files end lanes at every padding case.
        Write(name, std::string(std::size_t(i * 131 % 5000 + i % 64), char(i * 7)));
        names.push_back(name);
        if (i % 30 == 7)
            names.insert(names.end(), {"missing", "huge", "folder"});
    }
    names.insert(names.begin() + 40, "-");
    Write("huge", Big + std::string(std::size_t(1) << 20, 'h')); // over the lanes' file limit

    for (const char* algorithm : {"md5", "sha1", "sha256"}) {
        SCOPED_TRACE(algorithm);
        Args single{"-a", algorithm};
        single.insert(single.end(), names.begin(), names.end());
        // The list to check names the same files; a line for standard input would read the
        // rest of the list itself.
        TRun expected, expectedCheck;
        std::string list;
        {
            const TScopedVariable off("CORVANTH_LANES", "0");
            expected = RunOneStream(single, Big);
            std::istringstream lines(Run(single, Big).Out);
            for (std::string line; std::getline(lines, line);)
                if (!line.ends_with("  -"))
                    list += line + "\n";
            expectedCheck = RunOneStream({"-a", algorithm, "-c", "-"}, list);
        }
        ASSERT_EQ(expected.Status, 1);
        ASSERT_EQ(expectedCheck.Status, 0);
        EXPECT_NE(expected.Out.find("\ncorvanth-sum: folder: Is a directory\n"), std::string::npos);

        for (const Args& jobs : {Args{"-j", "1"}, Args{"-j", "2"}, Args{}}) {
            SCOPED_TRACE(testing::PrintToString(jobs));
            Args args{"-a", algorithm};
            args.insert(args.end(), jobs.begin(), jobs.end());
            Args check = args;
            args.insert(args.end(), names.begin(), names.end());
            const TRun run = RunOneStream(args, Big);
            EXPECT_EQ(run.Out, expected.Out);
            EXPECT_EQ(run.Status, 1);

            check.insert(check.end(), {"-c", "-"});
            const TRun checked = RunOneStream(check, list);
            EXPECT_EQ(checked.Out, expectedCheck.Out);
            EXPECT_EQ(checked.Status, 0);
        }
    }
}

TEST_F(SumProgram, HelpVersionAndUsageErrors) {
    const TRun version = Run({"--version"});
    EXPECT_EQ(version.Out, "corvanth-sum 1.0.1.11\n");
    EXPECT_EQ(version.Status, 0);
    const TRun help = Run({"--help"});
    EXPECT_TRUE(help.Out.starts_with("Usage: corvanth-sum")) << help.Out;
    EXPECT_EQ(help.Status, 0);

    const std::string hint = "Try 'corvanth-sum --help' for more information.\n";
    const std::pair<Args, std::string> usageErrors[] = {
        {{"-a", "crc16", "abc"},
         "invalid algorithm 'crc16' (choose crc32, sha1, sha256, sha512 or md5)"},
        {{"--bogus"}, "unrecognized option '--bogus'"},
        {{"-t", "x", "abc"}, "extra operand 'abc'"},
        {{"-c"}, "option requires an argument -- 'c'"},
        {{"-j", "0", "abc"}, "invalid number of jobs '0' (choose 1 to 1024)"},
    };
    for (const auto& [args, message] : usageErrors) {
        SCOPED_TRACE(testing::PrintToString(args));
        const TRun run = Run(args);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err, "corvanth-sum: " + message + "\n" + hint);
        EXPECT_EQ(run.Status, 2);
    }
}

} // namespace
