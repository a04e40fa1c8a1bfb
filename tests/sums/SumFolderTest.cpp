// Writing checksum files and listing folders, on the real file system.
#include "sums/AtomicFile.h"
#include "sums/FolderFiles.h"
#include "sums/SumFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

class SumFiles : public testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        Dir = fs::temp_directory_path() / ("corvanth-sums-" + std::to_string(random()));
        ASSERT_TRUE(fs::create_directory(Dir));
    }
    void TearDown() override {
        fs::permissions(Dir, fs::perms::owner_all, fs::perm_options::add);
        for (const auto& entry : fs::recursive_directory_iterator(Dir))
            if (!entry.is_symlink() && entry.is_directory())
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(Dir);
    }

    void Write(const std::string& name, const std::string& content) {
        fs::create_directories((Dir / name).parent_path());
        std::ofstream(Dir / name, std::ios::binary) << content;
    }

    std::string Read(const std::string& name) {
        std::ifstream in(Dir / name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::vector<std::string> Entries() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path Dir;
};

// Writes a new file, then replaces an existing longer file, and checks three things. The old tail
// is gone, so the file holds exactly "new\n". The replaced file keeps its owner-rw, group-r
// permission bits. The root holds only the two target names, so no temporary file is left beside
// them.
TEST_F(SumFiles, WritesWholeFilesAndKeepsPermissions) {
    WriteFileAtomically(Dir / "new", "first\n");
    EXPECT_EQ(Read("new"), "first\n");

    Write("old", "old content that is longer\n");
    fs::permissions(Dir / "old",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    WriteFileAtomically(Dir / "old", "new\n");
    EXPECT_EQ(Read("old"), "new\n");
#ifndef _WIN32 // Windows has a read-only attribute only
    // Masking with perms::all keeps only the nine rwx bits, so set-id and sticky bits cannot
    // affect the comparison.
    EXPECT_EQ(fs::status(Dir / "old").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
    EXPECT_EQ(Entries(), (std::vector<std::string>{"new", "old"}));
}

// A write whose target is a folder, and one whose parent folder does not exist, must both throw
// std::system_error. Neither may leave anything behind: the root still holds only "folder", and
// the file inside it is untouched.
TEST_F(SumFiles, AFailedWriteLeavesNothingBehind) {
    fs::create_directory(Dir / "folder");
    Write("folder/inside", "x");
    EXPECT_THROW(WriteFileAtomically(Dir / "folder", "text"), std::system_error);
    EXPECT_THROW(WriteFileAtomically(Dir / "missing" / "list", "text"), std::system_error);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"folder"}));
    EXPECT_EQ(Read("folder/inside"), "x");
}

#ifndef _WIN32 // symbolic links need a privilege there
// Writes through a chain of two links (chain to link to real/list). Only the final file's content
// changes. Both links stay links, link keeps its relative target text, and real still holds
// exactly one entry.
TEST_F(SumFiles, WritesThroughSymbolicLinks) {
    fs::create_directory(Dir / "real");
    Write("real/list", "old\n");
    fs::create_symlink("real/list", Dir / "link");
    fs::create_symlink(Dir / "link", Dir / "chain");
    WriteFileAtomically(Dir / "chain", "new\n");
    EXPECT_EQ(Read("real/list"), "new\n");
    EXPECT_TRUE(fs::is_symlink(Dir / "link") && fs::is_symlink(Dir / "chain"));
    EXPECT_EQ(fs::read_symlink(Dir / "link"), "real/list");
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir / "real"), {}), 1);

    // Links that lead nowhere, to a folder or round in a loop change nothing.
    fs::create_symlink("nowhere", Dir / "dangling");
    fs::create_symlink("real", Dir / "folder");
    // A link that names itself cannot be resolved, so the expected error is
    // too_many_symbolic_link_levels.
    fs::create_symlink("loop", Dir / "loop");
    // Each name is paired with the exact error code it must raise. ADD_FAILURE is reached only if
    // no exception was thrown. Afterwards the name must still be a link and not a regular file put
    // in its place.
    const std::pair<const char*, std::errc> refused[] = {
        {"dangling", std::errc::no_such_file_or_directory},
        {"folder", std::errc::is_a_directory},
        {"loop", std::errc::too_many_symbolic_link_levels}};
    for (const auto& [name, code] : refused) {
        SCOPED_TRACE(name);
        try {
            WriteFileAtomically(Dir / name, "text");
            ADD_FAILURE() << "written";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code(), std::make_error_code(code));
        }
        EXPECT_TRUE(fs::is_symlink(Dir / name));
    }
    EXPECT_EQ(Entries(),
              (std::vector<std::string>{"chain", "dangling", "folder", "link", "loop", "real"}));
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir / "real"), {}), 1);
}
#endif

TEST_F(SumFiles, ReadsAChecksumFileByTheRulesOfItsName) {
    const std::string digest(64, 'a');
    Write("SHA256SUMS",
          "junk\n" + digest + "  a\n" + std::string(32, 'b') + "  b\n" + digest + " *c\n");
    const TSumFileContent sums = ReadSumFile(Dir / "SHA256SUMS");
    ASSERT_EQ(sums.Entries.size(), 2u);
    EXPECT_EQ(sums.Entries[1].Name, "c");
    EXPECT_EQ(sums.Entries[1].Algorithm, TAlgorithm::SHA256);
    ASSERT_EQ(sums.Improper.size(), 2u);
    EXPECT_EQ(sums.Improper[0].Line, 1u);
    EXPECT_EQ(sums.Improper[0].EntriesBefore, 0u);
    EXPECT_EQ(sums.Improper[1].Line, 3u);
    EXPECT_EQ(sums.Improper[1].EntriesBefore, 1u);
    EXPECT_FALSE(sums.ReadFailed);
    // A chosen algorithm wins over the name.
    EXPECT_EQ(ReadSumFile(Dir / "SHA256SUMS", TAlgorithm::MD5).Entries.size(), 1u);

    // A name that points to an algorithm that is not supported yields no entries and reports the
    // algorithm's name in Unsupported. Forcing SHA256 still reads the 64-digit line.
    Write("MD4SUMS", digest + "  a\n");
    EXPECT_EQ(ReadSumFile(Dir / "MD4SUMS").Unsupported, "MD4");
    EXPECT_TRUE(ReadSumFile(Dir / "MD4SUMS").Entries.empty());
    EXPECT_EQ(ReadSumFile(Dir / "MD4SUMS", TAlgorithm::SHA256).Entries.size(), 1u);
    // A list of an algorithm of variable length takes each digest's own length.
    Write("B2SUMS", digest + "  a\n" + std::string(128, 'b') + "  b\n");
    const TSumFileContent blake2b = ReadSumFile(Dir / "B2SUMS");
    ASSERT_EQ(blake2b.Entries.size(), 2u);
    EXPECT_EQ(blake2b.Entries[0].Algorithm, TAlgorithm::BLAKE2b);
    // Bits follows the digest's length: 64 hex digits give 256 bits and 128 give 512.
    EXPECT_EQ(blake2b.Entries[0].Bits, 256);
    EXPECT_EQ(blake2b.Entries[1].Bits, 512);

    // A folder and a missing file both throw, rather than coming back with ReadFailed set.
    fs::create_directory(Dir / "folder.md5");
    EXPECT_THROW(ReadSumFile(Dir / "folder.md5"), std::system_error);
    EXPECT_THROW(ReadSumFile(Dir / "missing.md5"), std::system_error);
}

#ifndef _WIN32
// Returned paths are the root, one "/" and the relative name, even though the root is passed with
// a trailing slash; hence substr(root.size() + 1). The order is by bytes. "B" (0x42) sorts before
// lowercase letters. "a.txt" sorts before "a/b" because '.' (0x2E) is below '/' (0x2F). "é" is
// last since its UTF-8 bytes lie above ASCII. Links to files and dangling links count as files.
// The fifo and the folder link are skipped and told apart by FolderLink, and the folder link is
// not followed into "..".
TEST_F(SumFiles, ListsTheFilesBelowAFolderInByteOrder) {
    for (const char* name : {"a.txt", "a/c", "a/b", "B", "sub/deep/x", "é", "z/sp ace"})
        Write(name, name);
    ASSERT_EQ(mkfifo((Dir / "a/fifo").c_str(), 0600), 0);
    fs::create_directory_symlink("..", Dir / "sub/loop");
    fs::create_symlink("a.txt", Dir / "link");
    fs::create_symlink("gone", Dir / "dangling");

    const std::string root = Dir.string();
    const TFolderFiles listed = ListFolderFiles(root + "/");
    const std::vector<std::string> expected{"B",    "a.txt",      "a/b",      "a/c", "dangling",
                                            "link", "sub/deep/x", "z/sp ace", "é"};
    std::vector<std::string> files;
    for (const std::string& file : listed.Files)
        files.push_back(file.substr(root.size() + 1));
    EXPECT_EQ(files, expected);
    ASSERT_EQ(listed.Skipped.size(), 2u);
    EXPECT_EQ(listed.Skipped[0].Name, root + "/a/fifo");
    EXPECT_FALSE(listed.Skipped[0].FolderLink);
    EXPECT_EQ(listed.Skipped[1].Name, root + "/sub/loop");
    EXPECT_TRUE(listed.Skipped[1].FolderLink);
    EXPECT_TRUE(listed.Failures.empty());
}

// What the listing says, one item a line: files, then failures with their reason.
std::string ListingSummary(const std::string& folder) {
    const TFolderFiles listed = ListFolderFiles(folder);
    std::string summary;
    for (const std::string& file : listed.Files)
        summary += "file " + file + "\n";
    for (const TFolderFiles::TFailure& failure : listed.Failures)
        summary += "failed " + failure.Name + ": " + failure.Error.message() + "\n";
    return summary;
}

// Root reads every folder, so as root the listing runs in a child that is nobody.
std::string ListingSummaryUnprivileged(const fs::path& folder) {
    if (geteuid() != 0)
        return ListingSummary(folder.string());
    // Lets other users into the test folder, so the unprivileged child can reach the folders
    // inside it.
    fs::permissions(folder, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    int channel[2];
    // Returning a fixed text here makes the caller's comparison fail instead of hanging.
    if (pipe(channel) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        // The group is changed before the user, because once the user id is no longer root the
        // process can no longer change its group. On failure the child exits having written
        // nothing, so the parent reads an empty summary.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(1);
        const std::string summary = ListingSummary(folder.string());
        // _exit ends the forked copy without running the test framework's exit handlers. Its
        // status tells whether the whole summary went out in one write.
        _exit(write(channel[1], summary.data(), summary.size()) ==
                      static_cast<ssize_t>(summary.size())
                  ? 0
                  : 1);
    }
    // The parent closes its write end so that read sees end of file once the child has finished.
    close(channel[1]);
    std::string summary;
    char buffer[4096];
    for (ssize_t count; (count = read(channel[0], buffer, sizeof buffer)) > 0;)
        summary.append(buffer, static_cast<std::size_t>(count));
    close(channel[0]);
    int status = 0;
    // This reaps the child. Its status is not examined, because a missing or partial text already
    // fails the caller's comparison.
    waitpid(child, &status, 0);
    return summary;
}

// "closed" is set to owner-only rights and "open" is opened to others. The expected text lists
// open/y and reports closed with a permission error, with nothing listed from inside it.
TEST_F(SumFiles, AnUnreadableFolderIsReportedAndTheRestListed) {
    Write("closed/x", "x");
    Write("open/y", "y");
    fs::permissions(Dir / "open", fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    fs::permissions(Dir / "closed", fs::perms::owner_all);
    EXPECT_EQ(ListingSummaryUnprivileged(Dir), "file " + Dir.string() + "/open/y\nfailed " +
                                                   Dir.string() + "/closed: Permission denied\n");
}

#endif

} // namespace
