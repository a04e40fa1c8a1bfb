// End to end: runs the built corvanth-sum in a folder of fixture files.
#include "filehash/FileDigest.h"
#include "signature/ListSignature.h"

#include "TestKeyring.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <poll.h>
#include <regex>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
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
    {"sha512", TAlgorithm::SHA512}, {"md5", TAlgorithm::MD5},   {"crc32-iso", TAlgorithm::CRC32ISO},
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

// OpenSSL's digest for the four standard algorithms, in lower case; the engine's for the others,
// whose engines are refereed in the engine's tests and against their peers below.
std::string ExpectedDigest(TAlgorithm algorithm, std::string_view data) {
    const EVP_MD* md = nullptr;
    switch (algorithm) {
    default:
        return Lower(DigestOfBuffer(algorithm, data.data(), data.size()));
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
    return Lower(UpperHex(digest, length));
}

std::string Upper(std::string text) {
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The extension without its dot; empty for none.
std::string ExtensionOf(const std::string& name) {
    const std::string extension = fs::path(name).extension().string();
    return extension.empty() ? extension : extension.substr(1);
}

std::string UpperHexOf(TAlgorithm algorithm, std::string_view data) {
    std::string text = ExpectedDigest(algorithm, data);
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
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
        for (const std::string& name : OddNames)
            Write(name, name);
    }

    // Names that coreutils escapes in lines or quotes in messages.
    static inline const std::string OddNames[] = {"new\nline", "back\\slash", "cr\rx",
                                                  "my file",   "it's",        "é"};

    static void TearDownTestSuite() { fs::remove_all(Root); }

    static std::vector<std::pair<std::string, std::string>> FixtureFiles() {
        return {{"empty", ""}, {"a", "a"}, {"abc", "abc"}, {"digits", "123456789"}, {"big", Big}};
    }

    static void Write(const std::string& name, std::string_view content) {
        fs::create_directories((Files / name).parent_path());
        std::ofstream(Files / name, std::ios::binary) << content;
    }

    // Runs the program in the fixture folder (or in folder), with input on a pipe as its
    // standard input and a locale whose ANSI code page is 1252 (or the locale variables given).
    // command, when given, runs the program in place of the built one.
    // With oneStream, complaints go to the standard output too, so their place among the
    // results shows.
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

    // A peer, found on the PATH, in the same folder, in a locale where both take é for a
    // printable character.
    static TRun RunPeer(const std::string& program, const Args& args, std::string_view input = {}) {
        return Run(args, input, {program}, {}, {"LC_ALL=C.UTF-8"});
    }

    static TRun RunOneStream(const Args& args, std::string_view input = {}) {
        return Run(args, input, {}, {}, {"LC_ALL=en_US.UTF-8"}, true);
    }

    static inline fs::path Root, Files;
    static inline std::string Big;
};

TEST_F(SumProgram, HashesFilesLikeOpenSSLAndTheKnownCRCs) {
    const std::map<std::pair<TAlgorithm, std::string>, std::string> knownCRCs{
        {{TAlgorithm::CRC32, "empty"}, "00000000"},
        {{TAlgorithm::CRC32, "a"}, "0aff043a"},
        {{TAlgorithm::CRC32, "abc"}, "55129b27"},
        {{TAlgorithm::CRC32, "digits"}, "7dc08c09"},
        {{TAlgorithm::CRC32ISO, "empty"}, "00000000"},
        {{TAlgorithm::CRC32ISO, "a"}, "e8b7be43"},
        {{TAlgorithm::CRC32ISO, "abc"}, "352441c2"},
        {{TAlgorithm::CRC32ISO, "digits"}, "cbf43926"}};
    for (const auto& [algorithmName, algorithm] : Algorithms) {
        SCOPED_TRACE(algorithmName);
        Args args{"-a", algorithmName};
        std::string expected;
        for (const auto& [name, content] : FixtureFiles()) {
            args.push_back(name);
            const auto known = knownCRCs.find({algorithm, name});
            expected +=
                (known != knownCRCs.end() ? known->second : ExpectedDigest(algorithm, content)) +
                "  " + name + "\n";
        }
        const TRun run = Run(args);
        EXPECT_EQ(run.Out, expected);
        EXPECT_EQ(run.Err, "");
        EXPECT_EQ(run.Status, 0);
    }
}

TEST_F(SumProgram, DigestsAreLowerCaseUnlessUpperIsAsked) {
    EXPECT_EQ(Run({"-a", "crc32", "a"}).Out, "0aff043a  a\n");
    EXPECT_EQ(Run({"-u", "-a", "crc32", "a"}).Out, "0AFF043A  a\n");
    EXPECT_EQ(Run({"-u", "--lower", "abc"}).Out, "900150983cd24fb0d6963f7d28e17f72  abc\n");
    EXPECT_EQ(Run({"--upper", "-t", "abc"}).Out, "900150983CD24FB0D6963F7D28E17F72\n");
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
    EXPECT_EQ(Run({"-a", "crc32"}, "123456789").Out, "7dc08c09  -\n");
    EXPECT_EQ(Run({"-a", "crc32-iso"}, "123456789").Out, "cbf43926  -\n");
}

// What md5sum prints for a file: "DIGEST  NAME\n".
std::string PeerLine(const std::string& name) {
    std::FILE* peer = popen(("md5sum " + name).c_str(), "r");
    std::string line;
    for (int c; peer != nullptr && (c = std::fgetc(peer)) != EOF;)
        line += char(c);
    if (peer == nullptr || pclose(peer) != 0)
        return {};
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
    EXPECT_EQ(Run({"-a", "crc32", "-t", "123456789"}).Out, "7dc08c09\n");
    EXPECT_EQ(Run({"-a", "sha1", "--string=abc", "-z"}).Out,
              ExpectedDigest(TAlgorithm::SHA1, "abc") + '\0');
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
        EXPECT_EQ(run.Status, 1);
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
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(Run({"-c", "--strict", "-"}, abc + "  abc" + std::string(1, '\0') + "\n").Status, 1);
}

// A line too long to keep whole names a file that cannot be opened, as coreutils finds: a failure
// even with --status, not a line passed over. Only the name's start is shown.
TEST_F(SumProgram, OverlongLineFailsEvenWithStatus) {
    const std::string abc = ExpectedDigest(TAlgorithm::SHA256, "abc");
    const std::string name(200000, 'n');
    const std::string list = abc + "  " + name + "\n" + abc + "  abc\n";
    const TRun quiet = Run({"-c", "--status", "-"}, list);
    EXPECT_EQ(quiet.Status, 1);
    EXPECT_EQ(quiet.Out, "");
    EXPECT_TRUE(quiet.Err.starts_with("corvanth-sum: nnnn") &&
                quiet.Err.ends_with("n...: File name too long\n"))
        << quiet.Err.size();
    EXPECT_LT(quiet.Err.size(), 70000u);

    const TRun loud = Run({"-c", "-"}, list);
    EXPECT_EQ(loud.Status, 1);
    EXPECT_TRUE(loud.Out.ends_with("n...: FAILED open or read\nabc: OK\n"));
    EXPECT_TRUE(loud.Err.ends_with(": File name too long\n"
                                   "corvanth-sum: WARNING: 1 listed file could not be read\n"));
}

// The program started in the fixture folder with pipes for its standard input and output.
struct TChild {
    pid_t Pid = -1;
    int In = -1;  // its standard input
    int Out = -1; // its standard output
};

TChild StartChild(const fs::path& folder, Args args) {
    int in[2], out[2];
    EXPECT_TRUE(pipe2(in, O_CLOEXEC) == 0 && pipe2(out, O_CLOEXEC) == 0);
    args.insert(args.begin(), CORVANTH_SUM_PATH);
    std::vector<char*> argv;
    for (std::string& argument : args)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        if (chdir(folder.c_str()) == 0)
            execv(argv[0], argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    return {child, in[1], out[0]};
}

bool WriteAll(int fd, std::string_view text) {
    for (std::size_t written = 0; written < text.size();) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n <= 0)
            return false;
        written += std::size_t(n);
    }
    return true;
}

// What the descriptor gives until text has come or it ends; a minute at most, so that a
// program that holds its verdicts back fails the test instead of hanging it.
std::string ReadUntil(int fd, std::string_view text) {
    std::string got;
    char buffer[4096];
    while (got.find(text) == std::string::npos) {
        pollfd wanted{fd, POLLIN, 0};
        if (poll(&wanted, 1, 60000) <= 0)
            break;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        got.append(buffer, std::size_t(n));
    }
    return got;
}

// A list from a pipe is checked as its lines come: the first verdict is out before the second
// line is written, with one job and with several.
TEST_F(SumProgram, CheckGivesEachVerdictAsItsLineArrives) {
    const std::string line = ExpectedDigest(TAlgorithm::SHA256, "abc") + "  abc\n";
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(jobs);
        const TChild child = StartChild(Files, {"-j", jobs, "-c", "-"});
        EXPECT_TRUE(WriteAll(child.In, line));
        EXPECT_EQ(ReadUntil(child.Out, "\n"), "abc: OK\n");
        EXPECT_TRUE(WriteAll(child.In, "garbage\n" + line));
        close(child.In);
        EXPECT_EQ(ReadUntil(child.Out, "never"), "abc: OK\n");
        close(child.Out);
        int status = 0;
        EXPECT_EQ(waitpid(child.Pid, &status, 0), child.Pid);
        EXPECT_EQ(status, 0);
    }
}

// A list several times larger than the memory it may take, made as it is read: 160 MB of
// entries against 64 MB of peak memory (the whole list was once kept, at twice its size). They
// name files that are not there, to be passed over quickly, after one that is.
TEST_F(SumProgram, CheckTakesBoundedMemoryWhateverTheListsLength) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' own memory hides the program's";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "the sanitizers' own memory hides the program's";
#endif
#endif
    const std::string digest = ExpectedDigest(TAlgorithm::SHA256, "abc");
    const std::string line = digest + "  no such folder/" + std::string(200, 'x') + "\n";
    std::string block;
    for (int i = 0; i < 1000; ++i)
        block += line;
    const TChild child = StartChild(Files, {"-c", "--ignore-missing", "-"});
    std::size_t written = 0;
    bool open = WriteAll(child.In, digest + "  abc\n");
    for (; open && written < 160'000'000; written += block.size())
        open = WriteAll(child.In, block);
    close(child.In);
    EXPECT_EQ(ReadUntil(child.Out, "never"), "abc: OK\n");
    close(child.Out);
    int status = 0;
    rusage usage{};
    EXPECT_EQ(wait4(child.Pid, &status, 0, &usage), child.Pid);
    EXPECT_EQ(status, 0);
    EXPECT_GE(written, 160'000'000u);
    EXPECT_LT(usage.ru_maxrss, 64 * 1024) << "KiB";
}

// The checksum lists of the side-by-side cases, written as the peers write them.
std::map<std::string, std::string> SideBySideLists(const std::string& big) {
    const auto line = [](TAlgorithm algorithm, std::string_view content, std::string name) {
        std::string escaped;
        for (char c : name)
            escaped += c == '\n'   ? "\\n"
                       : c == '\\' ? "\\\\"
                       : c == '\r' ? "\\r"
                                   : std::string(1, c);
        return (escaped != name ? "\\" : "") + ExpectedDigest(algorithm, content) + "  " + escaped +
               "\n";
    };
    const auto sha = [&](std::string_view content, std::string name) {
        return line(TAlgorithm::SHA256, content, std::move(name));
    };
    std::string good = sha("abc", "abc") + sha("a", "a") + sha(big, "big") + sha("", "empty");
    for (const char* name : {"new\nline", "back\\slash", "cr\rx", "my file", "it's", "é"})
        good += sha(name, name);
    std::map<std::string, std::string> lists{
        {"good.sha256", good},
        {"SHA256SUMS", good + sha("a", "abc") + sha("x", "missing") + sha("x", "folder") +
                           "garbage\n\n# comment\n" + UpperHexOf(TAlgorithm::SHA256, "abc") +
                           "  abc\n" + ExpectedDigest(TAlgorithm::SHA256, "a") + "  a\r\n" +
                           "SHA256 (abc) = " + ExpectedDigest(TAlgorithm::SHA256, "abc") + "\n"},
        {"missing.sha256", sha("x", "missing") + sha("x", "gone")},
        {"partly.sha256", sha("x", "missing") + sha("abc", "abc")},
        {"garbage.sha256", "garbage\n" + sha("abc", "abc").substr(1)},
        // A name longer than any path, in a line still kept whole.
        {"long.sha256", sha("x", std::string(10000, 'n')) + sha("abc", "abc")},
        {"MD5SUMS", line(TAlgorithm::MD5, "abc", "abc") + line(TAlgorithm::MD5, "b", "a") +
                        line(TAlgorithm::MD5, "x", "missing") + "garbage\n"},
    };
    return lists;
}

// Where coreutils has the option, the output, the message and the exit status are the same.
TEST_F(SumProgram, AnswersAsTheCoreutilsToolsDo) {
    for (const auto& [name, content] : SideBySideLists(Big))
        Write(name, content);
    struct TCase {
        std::string Peer;     // sha256sum or md5sum
        Args Arguments;       // for both
        bool ChooseAlgorithm; // corvanth-sum gets -a with the peer's algorithm
        std::string Input = "";
    };
    const Args names{"abc",  "new\nline", "back\\slash", "cr\rx",  "my file",
                     "it's", "é",         "missing",     "folder", "a"};
    const auto with = [&](Args options) {
        options.insert(options.end(), names.begin(), names.end());
        return options;
    };
    const std::string good = SideBySideLists(Big).at("good.sha256");
    const TCase cases[] = {
        {"sha256sum", with({}), true},
        {"sha256sum", with({"--tag"}), true},
        {"sha256sum", with({"-z"}), true},
        {"sha256sum", with({"-b"}), true},
        {"sha256sum", with({"--tag", "-z"}), true},
        {"sha256sum", with({"-bz", "--text"}), true},
        {"sha256sum", {"-b", "--tag", "abc"}, true},
        {"sha256sum", {}, true, "piped"},
        {"sha256sum", {"-", "abc"}, true, "piped"},
        {"md5sum", {"abc", "big", "empty"}, false},
        {"md5sum", {"--tag", "abc", "-", "a"}, false, "x"},
        {"sha256sum", {"-c", "SHA256SUMS"}, false},
        {"sha256sum", {"-c", "--quiet", "SHA256SUMS"}, false},
        {"sha256sum", {"-c", "--status", "SHA256SUMS"}, false},
        {"sha256sum", {"-c", "-w", "SHA256SUMS"}, false},
        {"sha256sum", {"-c", "--status", "-w", "SHA256SUMS"}, false},
        {"sha256sum", {"-c", "-w", "--status", "SHA256SUMS"}, false},
        {"sha256sum", {"-c", "--strict", "SHA256SUMS"}, false},
        {"sha256sum", {"-c", "--ignore-missing", "SHA256SUMS"}, false},
        {"sha256sum", {"-c", "--ignore-missing", "--quiet", "SHA256SUMS"}, false},
        {"sha256sum", {"--check", "good.sha256"}, false},
        {"sha256sum", {"-c", "--strict", "good.sha256"}, false},
        {"sha256sum", {"-c", "--ignore-missing", "missing.sha256"}, false},
        {"sha256sum", {"-c", "--ignore-missing", "partly.sha256"}, false},
        {"sha256sum", {"-c", "--ignore-missing", "--status", "missing.sha256"}, false},
        {"sha256sum", {"-c", "garbage.sha256"}, false},
        {"sha256sum", {"-c", "-w", "garbage.sha256"}, false},
        {"sha256sum", {"-c", "nolist", "good.sha256"}, false},
        {"sha256sum", {"-c", "folder"}, false},
        {"sha256sum", {"-c", "--status", "garbage.sha256"}, false},
        {"sha256sum", {"-c", "long.sha256"}, false},
        {"sha256sum", {"-c", "--status", "long.sha256"}, false},
        {"sha256sum", {"-c", "--quiet", "missing.sha256", "no such: list"}, false},
        {"sha256sum", {"-c"}, false, good},
        {"sha256sum", {"-c", "-"}, false, good + "garbage\n"},
        {"sha256sum", {"-c", "-", "good.sha256"}, false, "garbage\n"},
        {"md5sum", {"-c", "MD5SUMS"}, false},
        {"md5sum", {"-c", "-w", "MD5SUMS"}, false},
        // Usage errors.
        {"sha256sum", {"-c", "--tag", "SHA256SUMS"}, false},
        {"sha256sum", {"-c", "-z", "SHA256SUMS"}, false},
        {"sha256sum", {"-c", "-b", "SHA256SUMS"}, false},
        {"sha256sum", {"--tag", "--text", "abc"}, true},
        {"sha256sum", {"--quiet", "abc"}, true},
        {"sha256sum", {"--ignore-missing", "abc"}, true},
        {"sha256sum", {"--bogus", "abc"}, true},
        {"sha256sum", {"--zero=1", "abc"}, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Peer + " " + testing::PrintToString(c.Arguments));
        Args ours = c.Arguments;
        if (c.ChooseAlgorithm)
            ours.insert(ours.begin(), {"-a", c.Peer.substr(0, c.Peer.size() - 3)});
        const TRun expected = RunPeer(c.Peer, c.Arguments, c.Input);
        TRun run = Run(ours, c.Input, {}, {}, {"LC_ALL=C.UTF-8"});
        for (std::size_t at; (at = run.Err.find("corvanth-sum")) != std::string::npos;)
            run.Err.replace(at, 12, c.Peer);
        EXPECT_EQ(run.Out, expected.Out);
        EXPECT_EQ(run.Err, expected.Err);
        EXPECT_EQ(run.Status, expected.Status);
    }
}

// What coreutils cannot do: lines of any algorithm in one list, and the algorithm from the
// list's name, its tags or its digests' lengths.
TEST_F(SumProgram, CheckTakesEachLinesAlgorithm) {
    using namespace std::string_literals;
    std::string list;
    for (const auto& [algorithmName, algorithm] : Algorithms)
        if (algorithm != TAlgorithm::CRC32ISO)
            list += ExpectedDigest(algorithm, "abc") + "  abc\n";
    list += "CRC32 (abc) = 352441C2\nCORVANTH-CRC32 (abc) = 55129b27\nSHA1 (a) = " +
            ExpectedDigest(TAlgorithm::SHA1, "a") + "\n";
    const TRun mixed = Run({"-c"}, list);
    EXPECT_EQ(mixed.Out, "abc: OK\nabc: OK\nabc: OK\nabc: OK\nabc: OK\nabc: OK\nabc: OK\na: OK\n");
    EXPECT_EQ(mixed.Status, 0);

    // -a wins: lines of another length or tag are improperly formatted.
    const TRun chosen = Run({"-c", "-a", "sha1", "-w"}, list);
    EXPECT_EQ(chosen.Out, "abc: OK\na: OK\n");
    EXPECT_EQ(chosen.Err.find("corvanth-sum: 'standard input': 1: improperly formatted SHA1 "
                              "checksum line\n"),
              0u)
        << chosen.Err;
    EXPECT_EQ(chosen.Status, 0);

    // Other tools' CRC-32 lines and .sfv files are checked with the standard CRC-32.
    Write("files.sfv", "; made by another tool\nabc 352441C2\ndigits\tCBF43926\na 0aff043a\n");
    const TRun sfv = Run({"-c", "files.sfv"});
    EXPECT_EQ(sfv.Out, "abc: OK\ndigits: OK\na: FAILED\n");
    EXPECT_EQ(sfv.Status, 1);

    // A standard CRC-32 taken for this program's own fails, and says what it is.
    const TRun otherCRC = Run({"-c"}, "352441c2  abc\n7dc08c09  digits\n");
    EXPECT_EQ(otherCRC.Out, "abc: FAILED\ndigits: OK\n");
    EXPECT_EQ(otherCRC.Err, "corvanth-sum: abc: matches the standard CRC-32 (-a crc32-iso), not "
                            "this program's CRC32\n"
                            "corvanth-sum: WARNING: 1 computed checksum did NOT match\n");

    Write("MD4SUMS", std::string(32, 'a') + "  abc\n");
    const TRun unsupported = Run({"-c", "MD4SUMS"});
    EXPECT_EQ(unsupported.Err, "corvanth-sum: MD4SUMS: MD4 checksums are not supported "
                               "(choose another algorithm with -a to read the lines as such)\n");
    EXPECT_EQ(unsupported.Status, 1);
    const TRun nul = Run({"-c", "-w"}, ExpectedDigest(TAlgorithm::MD5, "abc") + "  abc\0x\n"s);
    EXPECT_EQ(nul.Err, "corvanth-sum: 'standard input': 1: improperly formatted checksum line\n"
                       "corvanth-sum: 'standard input': no properly formatted checksum lines "
                       "found\n");
}

// An untagged line read as its length's default that fails, but holds a digest of another
// algorithm of that length, still fails (as coreutils says) and names the one it matches; the
// other digests come from the same read, so standard input read once is enough.
TEST_F(SumProgram, CheckNamesTheAlgorithmOfAFailingLine) {
    const std::string warning = "corvanth-sum: WARNING: 1 computed checksum did NOT match\n";
    const std::string blake3 = ExpectedDigest(TAlgorithm::BLAKE3, Big);
    const struct {
        std::string List, Line;
        Args Options;
        std::string Out, Err;
    } cases[] = {
        {"sums.txt",
         blake3 + "  big",
         {},
         "big: FAILED\n",
         "corvanth-sum: big: this is a BLAKE3 digest: use -a blake3\n" + warning},
        {"sums.txt",
         ExpectedDigest(TAlgorithm::XXH128, "abc") + "  abc",
         {},
         "abc: FAILED\n",
         "corvanth-sum: abc: this is a XXH128 digest: use -a xxh128\n" + warning},
        {"sums.txt",
         ExpectedDigest(TAlgorithm::SHA3_512, Big) + "  big",
         {},
         "big: FAILED\n",
         "corvanth-sum: big: this is a SHA3-512 digest: use -a sha3-512\n" + warning},
        {"sums.txt",
         ExpectedDigest(TAlgorithm::CRC32ISO, Big) + "  big",
         {},
         "big: FAILED\n",
         "corvanth-sum: big: matches the standard CRC-32 (-a crc32-iso), not this program's "
         "CRC32\n" +
             warning},
        // Standard input, which can be read only once.
        {"sums.txt",
         blake3 + "  -",
         {},
         "-: FAILED\n",
         "corvanth-sum: -: this is a BLAKE3 digest: use -a blake3\n" + warning},
        // The default matches: nothing more to say.
        {"sums.txt", ExpectedDigest(TAlgorithm::SHA256, Big) + "  big", {}, "big: OK\n", ""},
        // A digest of no algorithm of its length.
        {"sums.txt", std::string(64, 'a') + "  big", {}, "big: FAILED\n", warning},
        // The algorithm came from the list's name, a tag or -a: the line means it.
        {"SHA256SUMS", blake3 + "  big", {}, "big: FAILED\n", warning},
        {"sums.txt", "SHA256 (big) = " + blake3, {}, "big: FAILED\n", warning},
        {"sums.txt", blake3 + "  big", {"-a", "sha256"}, "big: FAILED\n", warning},
        {"sums.txt", blake3 + "  big", {"--status"}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.List + ": " + c.Line);
        Write(c.List, c.Line + "\n");
        Args args = {"-c", c.List};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        const TRun run = Run(args, Big);
        EXPECT_EQ(run.Out, c.Out);
        EXPECT_EQ(run.Err, c.Err);
        EXPECT_EQ(run.Status, c.Out.ends_with("OK\n") ? 0 : 1);
        fs::remove(Files / c.List);
    }
}

// Every row of the algorithm table is reachable by its name, its tag and its list names: each
// row's digest is printed, written as a tagged and as a plain line, and the lines read back.
TEST_F(SumProgram, EveryRowOfTheAlgorithmTableIsReachable) {
    for (const TAlgorithmInfo& row : ::Algorithms()) {
        SCOPED_TRACE(row.Name);
        const std::string digest = Lower(DigestOfBuffer(row.Id, "abc", 3));
        const std::string name(row.Name);
        const std::string taggedLine = std::string(row.Tag) + " (abc) = " + digest + "\n";
        const std::string plainLine = digest + "  abc\n";
        EXPECT_EQ(Run({"-a", name, "abc"}).Out, row.AlwaysTagged ? taggedLine : plainLine);
        const TRun tagged = Run({"--tag", "-a", name, "abc"});
        EXPECT_EQ(tagged.Out, taggedLine);
        EXPECT_EQ(Run({"-c"}, tagged.Out).Out, "abc: OK\n");

        // A list named for the algorithm reads plain lines as its, whatever their length.
        std::vector<std::string> lists;
        for (const std::string_view listName : row.ListNames)
            lists.push_back(Upper(std::string(listName)));
        for (const std::string_view extension : row.Extensions)
            lists.push_back("list." + std::string(extension));
        for (const std::string& list : lists) {
            Write(list, ExtensionOf(list) == "sfv" ? "abc " + digest + "\n" : plainLine);
            EXPECT_EQ(Run({"-c", list}).Out, "abc: OK\n") << list;
        }
    }
}

// The published lists' signatures are stand-ins, as no test can sign as their publishers: the
// line corvanth-sum writes about a list's signature is taken out of its errors before they are
// compared, and whether it called the signature bad is returned (a bad one makes the status 1).
bool TakeSignatureLines(std::string& err) {
    static const std::regex line(
        "[^\\n]*: (BAD signature|good signature|signature not checked|signed by key|"
        "[0-9]+ lines? lies? outside)[^\\n]*\\n");
    bool bad = false;
    for (std::smatch found; std::regex_search(err, found, line);) {
        bad = bad || found[1] == "BAD signature";
        err.erase(static_cast<std::size_t>(found.position(0)),
                  static_cast<std::size_t>(found.length(0)));
    }
    return bad;
}

// Lists as projects publish them (tests/sums/layouts), checked in their own folder. Where the
// peer reads the whole list, we answer as it does, with and without --ignore-missing.
TEST_F(SumProgram, PublishedListsAnswerAsTheirPeer) {
    const fs::path layouts = CORVANTH_LAYOUTS_DIR;
    const std::pair<std::string, std::string> cases[] = {
        {"debian/SHA256SUMS", "sha256sum"},
        {"debian/SHA512SUMS", "sha512sum"},
        {"ubuntu/SHA256SUMS", "sha256sum"},
        {"kali/SHA256SUMS", "sha256sum"},
        {"openwrt/sha256sums", "sha256sum"},
        {"arch/sha256sums.txt", "sha256sum"},
        {"arch/b2sums.txt", "b2sum"},
        {"freebsd/CHECKSUM.SHA512-FreeBSD-14.1-RELEASE-amd64", "sha512sum"},
        {"freebsd/CHECKSUM.SHA256-FreeBSD-14.1-RELEASE-amd64", "sha256sum"},
        {"node/SHASUMS256.txt", "sha256sum"},
        {"apache/apache-tomcat-10.1.24-src.tar.gz.sha512", "sha512sum"},
        {"single/rust-1.79.0-x86_64-unknown-linux-gnu.tar.gz.sha256", "sha256sum"},
        {"single/LibreOffice_24.2.4_Linux_x86-64_deb.tar.gz.sha256", "sha256sum"},
    };
    for (const auto& [list, peer] : cases)
        for (const Args& options : {Args{"-c"}, Args{"-c", "--ignore-missing"}}) {
            const fs::path path = layouts / list;
            Args arguments = options;
            arguments.push_back(path.filename().string());
            SCOPED_TRACE(list + " " + testing::PrintToString(arguments));
            const TRun expected =
                Run(arguments, {}, {peer}, path.parent_path(), {"LC_ALL=C.UTF-8"});
            TRun run = Run(arguments, {}, {}, path.parent_path(), {"LC_ALL=C.UTF-8"});
            const bool bad = TakeSignatureLines(run.Err);
            for (std::size_t at; (at = run.Err.find("corvanth-sum")) != std::string::npos;)
                run.Err.replace(at, 12, peer);
            EXPECT_EQ(run.Out, expected.Out);
            EXPECT_EQ(run.Err, expected.Err);
            EXPECT_EQ(run.Status, bad ? 1 : expected.Status);
        }
}

// What the peers call improperly formatted or cannot read: armour, a digest alone, the output of
// gpg --print-md, and the sizes in comments.
TEST_F(SumProgram, PublishedListsThePeersStumbleOver) {
    const fs::path layouts = CORVANTH_LAYOUTS_DIR;
    struct TCase {
        std::string Folder; // where the program runs, below the layouts
        Args Arguments;
        std::string Out;
        std::string Err = "";
        int Status = 0;
        std::string Input = ""; // a list of the folder given on standard input
    };
    const TCase cases[] = {
        {"fedora",
         {"-c", "--strict", "-w", "Fedora-Workstation-40-1.14-x86_64-CHECKSUM"},
         "Fedora-Workstation-Live-x86_64-40-1.14.iso: OK\n"},
        {"rocky",
         {"-c", "--strict", "CHECKSUM", "Rocky-9.4-x86_64-minimal.iso.CHECKSUM"},
         "Rocky-9.4-x86_64-boot.iso: OK\nRocky-9.4-x86_64-minimal.iso: OK\n"
         "Rocky-9.4-x86_64-minimal.iso: OK\n"},
        {"node",
         {"-c", "--strict", "SHASUMS256.txt.asc"},
         "node-v20.14.0-linux-x64.tar.xz: OK\nnode-v20.14.0.tar.gz: OK\n"},
        {"kernel", {"-c", "-w", "sha256sums.asc"}, "linux-6.9.3.tar.xz: OK\npatch-6.9.3.xz: OK\n"},
        {"apache",
         {"-c", "--strict", "apache-ant-1.10.14-bin.tar.gz.sha512", "httpd-2.4.59.tar.bz2.sha256"},
         "apache-ant-1.10.14-bin.tar.gz: OK\nhttpd-2.4.59.tar.bz2: OK\n"},
        // A digest alone stands for the file beside its list, wherever the program runs.
        {"",
         {"-c", "apache/commons-io-2.16.1-bin.tar.gz.sha512", "maven/commons-lang3-3.14.0.jar.sha1",
          "maven/commons-lang3-3.14.0.jar.md5", "single/vlc-3.0.21-win64.exe.sha256"},
         "apache/commons-io-2.16.1-bin.tar.gz: OK\nmaven/commons-lang3-3.14.0.jar: OK\n"
         "maven/commons-lang3-3.14.0.jar: OK\nsingle/vlc-3.0.21-win64.exe: OK\n"},
        // From standard input no file is named like the list.
        {"maven",
         {"-c", "-w"},
         "",
         "corvanth-sum: 'standard input': 1: improperly formatted checksum line\n"
         "corvanth-sum: 'standard input': no properly formatted checksum lines found\n",
         1,
         "commons-lang3-3.14.0.jar.sha1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Folder + " " + testing::PrintToString(c.Arguments));
        const std::string input = c.Input.empty() ? "" : ReadWhole(layouts / c.Folder / c.Input);
        TRun run = Run(c.Arguments, input, {}, layouts / c.Folder);
        const bool bad = TakeSignatureLines(run.Err);
        EXPECT_EQ(run.Out, c.Out);
        EXPECT_EQ(run.Err, c.Err);
        EXPECT_EQ(run.Status, bad ? 1 : c.Status);
    }

    // A file of another size than its comment gives fails, with the reason, even if its digest
    // matches the list's.
    const std::string name = "Fedora-Workstation-Live-x86_64-40-1.14.iso";
    const fs::path fedora = layouts / "fedora";
    std::string list = ReadWhole(fedora / "Fedora-Workstation-40-1.14-x86_64-CHECKSUM");
    list.replace(list.find(": 27 bytes"), 10, ": 2295853056 bytes");
    const fs::path folder = Root / "fedora";
    fs::create_directories(folder);
    fs::copy_file(fedora / name, folder / name, fs::copy_options::overwrite_existing);
    std::ofstream(folder / "Fedora-CHECKSUM", std::ios::binary) << list;
    TRun wrongSize = Run({"-c", "Fedora-CHECKSUM"}, {}, {}, folder);
    TakeSignatureLines(wrongSize.Err);
    EXPECT_EQ(wrongSize.Out, name + ": FAILED\n");
    EXPECT_EQ(wrongSize.Err, "corvanth-sum: " + name +
                                 ": 27 bytes, the list says 2295853056 bytes\n"
                                 "corvanth-sum: WARNING: 1 computed checksum did NOT match\n");
    EXPECT_EQ(wrongSize.Status, 1);
    const TRun silent = Run({"-c", "--status", "Fedora-CHECKSUM"}, {}, {}, folder);
    EXPECT_EQ(silent.Out + silent.Err, "");
    EXPECT_EQ(silent.Status, 1);
}

TEST_F(SumProgram, StandardCRC32LinesOfAnotherToolAreAccepted) {
    const TRun sfv = RunPeer("rhash", {"--crc32", "--sfv", "abc", "digits", "big"});
    ASSERT_EQ(sfv.Status, 0) << sfv.Err;
    Write("rhash.sfv", sfv.Out);
    EXPECT_EQ(Run({"-c", "rhash.sfv"}).Out, "abc: OK\ndigits: OK\nbig: OK\n");
    const TRun tagged = RunPeer("rhash", {"--crc32", "--bsd", "abc", "digits", "big"});
    EXPECT_EQ(Run({"-c"}, tagged.Out).Out, "abc: OK\ndigits: OK\nbig: OK\n");
    EXPECT_EQ(Run({"--tag", "-a", "crc32-iso", "abc", "digits", "big"}).Out, tagged.Out);
}

TEST_F(SumProgram, RecursiveListsPassCoreutilsCheck) {
    for (const char* name : {"tree/b", "tree/a.txt", "tree/a/z", "tree/a/b c", "tree/sub/x"})
        Write(name, name);
    ASSERT_EQ(mkfifo((Files / "tree/fifo").c_str(), 0600), 0);
    fs::create_directory_symlink("..", Files / "tree/sub/up");

    const TRun listed = Run({"-r", "-a", "sha256", "tree", "abc"});
    std::string expected;
    for (const char* name : {"tree/a.txt", "tree/a/b c", "tree/a/z", "tree/b", "tree/sub/x"})
        expected += ExpectedDigest(TAlgorithm::SHA256, name) + "  " + name + "\n";
    expected += ExpectedDigest(TAlgorithm::SHA256, "abc") + "  abc\n";
    EXPECT_EQ(listed.Out, expected);
    EXPECT_EQ(listed.Err, "corvanth-sum: tree/fifo: not a regular file, passed over\n"
                          "corvanth-sum: tree/sub/up: symbolic link to a folder, passed over\n");
    EXPECT_EQ(listed.Status, 0);

    const TRun checked = RunPeer("sha256sum", {"-c", "--strict"}, listed.Out);
    EXPECT_EQ(checked.Status, 0) << checked.Out << checked.Err;
    EXPECT_EQ(Run({"-c", "--strict"}, listed.Out).Out, checked.Out);
    EXPECT_EQ(Run({"-rza", "sha256", "tree/a/"}).Out,
              ExpectedDigest(TAlgorithm::SHA256, "tree/a/b c") + "  tree/a/b c" + '\0' +
                  ExpectedDigest(TAlgorithm::SHA256, "tree/a/z") + "  tree/a/z" + '\0');
    fs::remove_all(Files / "tree");
}

// Any number of jobs prints what one job prints, byte for byte and in the same order, complaints
// included, with the same exit status; standard input is read once, at its turn. The operands
// are more than the jobs' window, slow ones come first, and files fail among them; the same
// through -c and -r.
TEST_F(SumProgram, JobsPrintWhatOneJobPrints) {
    Args names;
    fs::create_directories(Files / "tree" / "inner");
    for (int i = 0; i < 150; ++i) {
        const std::string name = std::to_string(i).insert(0, 1, 'n');
        Write(name, std::string(std::size_t(i * 37 % 1000), char(i)));
        Write((i % 2 ? "tree/inner/" : "tree/") + name, std::string(std::size_t(i), char(i)));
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
                EXPECT_TRUE(expected.Out.ends_with(Lower(ExpectedDigest(kind, Big)) +
                                                   "  -\ncorvanth-sum: folder: Is a directory\n" +
                                                   Lower(ExpectedDigest(kind, "")) + "  -\n"));
            }

            // The same list through the check mode, with a line of the wrong length, a file that
            // does not match and one that is missing.
            Args hashOnly{"-a", algorithm, "-j", "1"};
            hashOnly.insert(hashOnly.end(), names.begin(), names.end());
            const std::string a = Lower(ExpectedDigest(kind, "a"));
            const std::string list =
                Run(hashOnly).Out + "0123  abc\n" + a + "  abc\n" + a + "  missing\n";
            const TRun expectedCheck = RunOneStream({"-a", algorithm, "-j", "1", "-c"}, list);
            ASSERT_EQ(expectedCheck.Status, 1);
            const TRun expectedTree = RunOneStream({"-a", algorithm, "-j", "1", "-r", "tree", "a"});
            ASSERT_EQ(expectedTree.Status, 0);

            for (const Args& jobs : {Args{"-j", "2"}, Args{"--jobs=7"}, Args{}}) {
                SCOPED_TRACE(testing::PrintToString(jobs));
                Args args{"-a", algorithm};
                args.insert(args.end(), jobs.begin(), jobs.end());
                Args check = args, tree = args;
                args.insert(args.end(), operands.begin(), operands.end());
                const TRun run = RunOneStream(args, Big);
                EXPECT_EQ(run.Out, expected.Out);
                EXPECT_EQ(run.Status, expected.Status);

                check.push_back("-c");
                const TRun checked = RunOneStream(check, list);
                EXPECT_EQ(checked.Out, expectedCheck.Out);
                EXPECT_EQ(checked.Status, expectedCheck.Status);

                tree.insert(tree.end(), {"-r", "tree", "a"});
                EXPECT_EQ(RunOneStream(tree).Out, expectedTree.Out);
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
// among them: with the lanes (on however many jobs; plain, -c and -r) the program prints, byte
// for byte, what it prints when every file goes through the single stream. BLAKE2b at its
// default length and at another, and a list that mixes both.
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

    for (const Args& algorithm : {Args{"-a", "md5"}, Args{"-a", "sha1"}, Args{"-a", "sha256"},
                                  Args{"-a", "blake2b"}, Args{"-a", "blake2b", "-l", "256"}}) {
        SCOPED_TRACE(testing::PrintToString(algorithm));
        Args single = algorithm;
        single.insert(single.end(), names.begin(), names.end());
        // The list to check names the same files; a line for standard input would read the
        // rest of the list itself.
        TRun expected, expectedCheck, expectedTree;
        std::string list;
        {
            const TScopedVariable off("CORVANTH_LANES", "0");
            expected = RunOneStream(single, Big);
            std::istringstream lines(Run(single, Big).Out);
            for (std::string line; std::getline(lines, line);)
                if (!line.ends_with("  -"))
                    list += line + "\n";
            // Lines of the default length among the others: each length a batch of its own,
            // as each line's length comes from its digest.
            if (algorithm.size() > 2)
                list += Run({algorithm[0], algorithm[1], "--tag", "lane3", "lane8", "lane9"}).Out;
            Args check{algorithm[0], algorithm[1]}, tree = algorithm;
            check.insert(check.end(), {"-c", "-"});
            tree.insert(tree.end(), {"-r", ".", "missing"});
            expectedCheck = RunOneStream(check, list);
            expectedTree = RunOneStream(tree);
        }
        ASSERT_EQ(expected.Status, 1);
        ASSERT_EQ(expectedCheck.Status, 0);
        EXPECT_NE(expected.Out.find("\ncorvanth-sum: folder: Is a directory\n"), std::string::npos);
        ASSERT_EQ(expectedTree.Status, 1);
        EXPECT_NE(expectedTree.Out.find("  ./huge\n"), std::string::npos) << expectedTree.Out;

        for (const Args& jobs : {Args{"-j", "1"}, Args{"-j", "2"}, Args{}}) {
            SCOPED_TRACE(testing::PrintToString(jobs));
            Args args = algorithm;
            args.insert(args.end(), jobs.begin(), jobs.end());
            Args check{algorithm[0], algorithm[1]}, tree = args;
            check.insert(check.end(), jobs.begin(), jobs.end());
            args.insert(args.end(), names.begin(), names.end());
            const TRun run = RunOneStream(args, Big);
            EXPECT_EQ(run.Out, expected.Out);
            EXPECT_EQ(run.Status, 1);

            check.insert(check.end(), {"-c", "-"});
            const TRun checked = RunOneStream(check, list);
            EXPECT_EQ(checked.Out, expectedCheck.Out);
            EXPECT_EQ(checked.Status, 0);

            tree.insert(tree.end(), {"-r", ".", "missing"});
            const TRun walked = RunOneStream(tree);
            EXPECT_EQ(walked.Out, expectedTree.Out);
            EXPECT_EQ(walked.Status, 1);
        }
    }
}

TEST_F(SumProgram, HelpVersionAndUsageErrors) {
    const TRun version = Run({"--version"});
    EXPECT_EQ(version.Out, "corvanth-sum 1.0.1.11\n");
    EXPECT_EQ(version.Status, 0);
    const TRun help = Run({"--help"});
    EXPECT_TRUE(help.Out.starts_with("Usage: corvanth-sum")) << help.Out;
    for (const char* option :
         {"--algorithm", "--binary", "--check",  "--tag",    "--text",     "--zero",
          "--recursive", "--upper",  "--lower",  "--string", "--encoding", "--ignore-missing",
          "--quiet",     "--status", "--strict", "--warn",   "--jobs",     "--require-signature",
          "--help",      "--version"})
        EXPECT_NE(help.Out.find(option), std::string::npos) << option;
    EXPECT_EQ(help.Status, 0);

    const std::string hint = "Try 'corvanth-sum --help' for more information.\n";
    const std::pair<Args, std::string> usageErrors[] = {
        {{"-a", "crc16", "abc"},
         "invalid algorithm 'crc16' (choose crc32, sha1, sha256, sha512, md5, crc32-iso, sha224, "
         "sha384, sha3-224, sha3-256, sha3-384, sha3-512, blake2b, blake3, xxh32, xxh64, xxh3, "
         "xxh128, crc32c or crc64)"},
        {{"-t", "x", "abc"}, "extra operand 'abc'"},
        {{"-c", "-r"}, "the --recursive option is meaningless when verifying checksums"},
        {{"--require-signature", "abc"},
         "the --require-signature option is meaningful only when verifying checksums"},
        {{"-j", "0", "abc"}, "invalid number of jobs '0' (choose 1 to 1024)"},
    };
    for (const auto& [args, message] : usageErrors) {
        SCOPED_TRACE(testing::PrintToString(args));
        const TRun run = Run(args);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err, "corvanth-sum: " + message + "\n" + hint);
        EXPECT_EQ(run.Status, 1);
    }
}

// A list's signature is told on standard error, one line; a bad one fails the check, and with
// --require-signature anything but a good one. The verdicts on standard output stay as they are.
TEST_F(SumProgram, CheckTellsTheListsSignature) {
    const fs::path folder = Files / "signed";
    fs::create_directories(folder);
    const std::string lines = ExpectedDigest(TAlgorithm::SHA256, "abc") + "  ../abc\n" +
                              ExpectedDigest(TAlgorithm::SHA256, "a") + "  ../a\n";
    const std::string verdicts = "../abc: OK\n../a: OK\n";
    const auto write = [&](const std::string& name, const std::string& content) {
        std::ofstream(folder / name, std::ios::binary) << content;
    };
    write("SHA256SUMS", lines);

    // Where nothing is run through gpg: an unsigned list and a signature that is not OpenPGP.
    const TRun unsigned_ = Run({"-c", "SHA256SUMS"}, {}, {}, folder);
    EXPECT_EQ(unsigned_.Status, 0);
    EXPECT_EQ(unsigned_.Out, verdicts);
    EXPECT_EQ(unsigned_.Err, "");
    const TRun required = Run({"-c", "--require-signature", "SHA256SUMS"}, {}, {}, folder);
    EXPECT_EQ(required.Status, 1);
    EXPECT_EQ(required.Out, verdicts);
    EXPECT_EQ(required.Err, "corvanth-sum: SHA256SUMS: not signed, and --require-signature was "
                            "given\n");
    // A list on a named pipe is read once, by the check alone.
    const fs::path fifo = folder / "fifo.sha256";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << lines; });
    const TRun fromFifo = Run({"-c", "fifo.sha256"}, {}, {}, folder);
    writer.join();
    EXPECT_EQ(fromFifo.Out, verdicts);
    EXPECT_EQ(fromFifo.Status, 0);
    const TRun piped = Run({"-c", "--require-signature"}, lines, {}, folder);
    EXPECT_EQ(piped.Status, 1);
    EXPECT_NE(piped.Err.find("standard input has no signature"), std::string::npos);

    write("SHA256SUMS.sig", "untrusted comment: signed by key 0123\nRWQBI0VniavN7w==\n");
    for (const bool require : {false, true}) {
        Args args{"-c", "SHA256SUMS"};
        if (require)
            args.push_back("--require-signature");
        const TRun run = Run(args, {}, {}, folder);
        EXPECT_EQ(run.Status, require ? 1 : 0);
        EXPECT_EQ(run.Out, verdicts);
        EXPECT_EQ(run.Err, "corvanth-sum: SHA256SUMS: signature not checked: SHA256SUMS.sig is "
                           "not an OpenPGP signature\n");
    }
    fs::remove(folder / "SHA256SUMS.sig");

    if (!SignatureCheckBuilt()) {
        write("SHA256SUMS.asc", "-----BEGIN PGP SIGNATURE-----\n\nAAAA\n-----END PGP "
                                "SIGNATURE-----\n");
        const TRun run = Run({"-c", "--require-signature", "SHA256SUMS"}, {}, {}, folder);
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Err, "corvanth-sum: SHA256SUMS: signature not checked: this build cannot "
                           "check OpenPGP signatures\n");
        return; // the rest needs gpg
    }

    TTestKeyring& keyring = TestKeyring();
    const fs::path plain = folder / "plain";
    write("plain", lines);
    keyring.Sign(TTestKeyring::Own, TTestKeyring::DetachedArmoured, plain, folder / "own.asc");
    keyring.Sign(TTestKeyring::Imported, TTestKeyring::DetachedBinary, plain,
                 folder / "imported.sig");
    keyring.Sign(TTestKeyring::Stranger, TTestKeyring::DetachedBinary, plain,
                 folder / "stranger.gpg");
    const std::string good = "corvanth-sum: SHA256SUMS: good signature from \"";
    struct TCase {
        const char* Signature; // beside SHA256SUMS as SHA256SUMS.asc
        std::string ListEnd;   // appended to the list after it was signed
        bool Require;
        int Status;
        std::string Err;
    };
    const TCase cases[] = {
        {"own.asc", "", false, 0,
         good + TTestKeyring::UserId(TTestKeyring::Own) + "\", key fingerprint " +
             keyring.Fingerprint(TTestKeyring::Own) + " (validity: ultimate)\n"},
        {"imported.sig", "", true, 0,
         good + TTestKeyring::UserId(TTestKeyring::Imported) + "\", key fingerprint " +
             keyring.Fingerprint(TTestKeyring::Imported) + " (validity: unknown)\n"},
        {"own.asc", "# changed\n", false, 1,
         "corvanth-sum: SHA256SUMS: BAD signature (the list or its signature was changed): its "
         "checksums cannot be trusted\n"},
        {"stranger.gpg", "", false, 0, "gpg --recv-keys "},
        {"stranger.gpg", "", true, 1, "gpg --recv-keys "},
    };
    for (const TCase& each : cases) {
        SCOPED_TRACE(std::string(each.Signature) + each.ListEnd +
                     (each.Require ? " required" : ""));
        write("SHA256SUMS", lines + each.ListEnd);
        fs::copy_file(folder / each.Signature, folder / "SHA256SUMS.asc",
                      fs::copy_options::overwrite_existing);
        Args args{"-c", "SHA256SUMS"};
        if (each.Require)
            args.push_back("--require-signature");
        const TRun run = Run(args, {}, {}, folder);
        EXPECT_EQ(run.Status, each.Status);
        EXPECT_EQ(run.Out, verdicts);
        if (each.Err.ends_with('\n'))
            EXPECT_EQ(run.Err, each.Err);
        else
            EXPECT_NE(run.Err.find(each.Err), std::string::npos) << run.Err;
    }
}

// Of a clear-signed list, only the signed text is checked: lines around it are named, and line
// numbers are the file's.
TEST_F(SumProgram, CheckReadsOnlyTheSignedTextOfAClearSignedList) {
    if (!SignatureCheckBuilt())
        GTEST_SKIP() << "built without GPGME";
    const fs::path folder = Files / "clear";
    fs::create_directories(folder);
    {
        std::ofstream(folder / "plain", std::ios::binary)
            << ExpectedDigest(TAlgorithm::SHA256, "abc") + "  ../abc\nnot a checksum line\n";
    }
    TestKeyring().Sign(TTestKeyring::Own, TTestKeyring::ClearSigned, folder / "plain",
                       folder / "block");
    const std::string wrong = std::string(64, '0');
    {
        std::ofstream(folder / "CHECKSUM.sha256", std::ios::binary)
            << wrong + "  ../a\n" + ReadWhole(folder / "block") + wrong + "  ../digits\n";
    }
    const std::string block = ReadWhole(folder / "block");
    const std::string lastLine = std::to_string(std::count(block.begin(), block.end(), '\n') + 2);
    const TRun run = Run({"-c", "-w", "CHECKSUM.sha256"}, {}, {}, folder);
    EXPECT_EQ(run.Out, "../abc: OK\n");
    EXPECT_NE(run.Err.find("good signature"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("CHECKSUM.sha256: 2 lines lie outside the signed text and were not "
                           "checked: lines 1, " +
                           lastLine + "\n"),
              std::string::npos)
        << run.Err;
    // The improper line is the file's line 6: after the list's first line, the armour's three.
    EXPECT_NE(run.Err.find("CHECKSUM.sha256: 6: improperly formatted"), std::string::npos)
        << run.Err;
    EXPECT_EQ(run.Status, 0);
}

} // namespace
