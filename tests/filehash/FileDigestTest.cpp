// The compute step shared by the window and corvanth-sum, and HashFile beneath it.

#include "filehash/FileDigest.h"
#include "HashTestSupport.h"
#include "filehash/HashInputs.h"
#include "filehash/HashStream.h"
#include "hash/BLAKE3Digest.h"
#include "hash/CRC.h"
#include "hash/DigHash.h"
#include "platform/Processors.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace {

using FileDigest = TTempFolderTest;

std::string CRCHex(const std::string& bytes) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X",
                  CRCOfBuffer(7, bytes.data(), static_cast<uint32_t>(bytes.size())));
    return text;
}

TEST(BufferDigest, EveryAlgorithm) {
    EXPECT_EQ(DigestOfBuffer(TAlgorithm::CRC32, "123456789", 9), "7DC08C09");
    EXPECT_EQ(DigestOfBuffer(TAlgorithm::CRC32, "", 0), "00000000");
    // The CRC-32 of other tools is a different algorithm from ours.
    EXPECT_EQ(DigestOfBuffer(TAlgorithm::CRC32ISO, "123456789", 9), "CBF43926");
    EXPECT_EQ(DigestOfBuffer(TAlgorithm::CRC32ISO, "", 0), "00000000");
    EXPECT_EQ(DigestOfBuffer(TAlgorithm::SHA1, "abc", 3),
              "A9993E364706816ABA3E25717850C26C9CD0D89D");
    EXPECT_EQ(DigestOfBuffer(TAlgorithm::MD5, "", 0), "D41D8CD98F00B204E9800998ECF8427E");
    const std::string bytes = RandomBytes(5000, 1);
    EXPECT_EQ(DigestOfBuffer(TAlgorithm::SHA256, bytes.data(), bytes.size()),
              OpenSSLHex(EVP_sha256(), bytes.data(), bytes.size()));
    EXPECT_EQ(DigestOfBuffer(TAlgorithm::SHA512, bytes.data(), bytes.size()),
              OpenSSLHex(EVP_sha512(), bytes.data(), bytes.size()));
}

TEST_F(FileDigest, FilesAgreeWithBuffersForEveryAlgorithm) {
    // Around the 8192-byte read chunk, the 2048-byte CRC request and the file stream's block,
    // and long enough to be read ahead.
    const std::size_t block = TFileStream::BlockSize;
    for (const std::size_t length :
         {std::size_t{0}, std::size_t{1}, std::size_t{2048}, std::size_t{2049}, std::size_t{8191},
          std::size_t{8192}, std::size_t{8193}, std::size_t{100000}, block - 1, block, block + 1,
          5 * block + 12345}) {
        const std::string bytes = RandomBytes(length, static_cast<unsigned>(length));
        const std::filesystem::path file = Write(std::to_string(length) + ".bin", bytes);
        for (const TAlgorithmInfo& row : Algorithms()) {
            const TAlgorithm algorithm = row.Id;
            const std::string expected = DigestOfBuffer(algorithm, bytes.data(), length);
            EXPECT_EQ(DigestOfFile(algorithm, file), expected)
                << "algorithm " << int(algorithm) << ", " << length << " bytes";
            // Small blocks handed over many times, and no read-ahead at all.
            for (const TReadPlan& plan : {TReadPlan{4096, true, 2}, TReadPlan{65536, false, 4}})
                EXPECT_EQ(DigestOfFileWithPlan(algorithm, file, nullptr, nullptr, plan), expected)
                    << "algorithm " << int(algorithm) << ", " << length << " bytes, blocks of "
                    << plan.BlockSize;
        }
        EXPECT_EQ(DigestOfFile(TAlgorithm::CRC32, file), CRCHex(bytes));
        EXPECT_EQ(DigestOfFile(TAlgorithm::MD5, file),
                  OpenSSLHex(EVP_md5(), bytes.data(), bytes.size()));
    }
}

// BLAKE3 reads a large file's whole parts on its own threads, up to the size the file reported
// at the open, and the rest as the other engines do; plans without helper threads keep the one
// read loop. Around the size where the parts begin, and their ends; watched, the sink hears of
// the parts and the rest from the file's start, and abandon stops the parts.
TEST_F(FileDigest, BLAKE3ReadsLargeFilesInPartsOnItsThreads) {
    class TSink : public TProgressSink {
    public:
        void Report(int64_t start, int64_t end, int64_t current) override {
            Reports.push_back({start, end, current});
            if (Abandon != nullptr)
                *Abandon = true;
        }
        std::vector<std::array<int64_t, 3>> Reports;
        std::atomic<bool>* Abandon = nullptr;
    };
    const std::size_t part = BLAKE3ReadPart;
    const std::size_t first = 4 * part * UsableCores();
    const TReadPlan plan = ReadPlanFor(TAlgorithm::BLAKE3);
    ASSERT_TRUE(plan.ReadAhead);
    for (const std::size_t length :
         {first - 1, first, first + 1, first + 3 * part + 777, (std::size_t{32} << 20) + 5}) {
        SCOPED_TRACE(length);
        const std::string bytes = RandomBytes(length, static_cast<unsigned>(length));
        const std::filesystem::path file = Write("large.bin", bytes);
        const std::string expected = DigestOfBuffer(TAlgorithm::BLAKE3, bytes.data(), length);
        EXPECT_EQ(DigestOfFile(TAlgorithm::BLAKE3, file), expected);
        EXPECT_EQ(DigestOfFileWithPlan(TAlgorithm::BLAKE3, file, nullptr, nullptr, plan, 1024),
                  DigestOfBuffer(TAlgorithm::BLAKE3, bytes.data(), length, 1024));
        EXPECT_EQ(DigestOfFileWithPlan(TAlgorithm::BLAKE3, file, nullptr, nullptr,
                                       TReadPlan{plan.BlockSize, false, plan.SlotCount}),
                  expected);

        std::atomic<bool> abandon{false};
        TSink sink;
        EXPECT_EQ(DigestOfFile(TAlgorithm::BLAKE3, file, &abandon, &sink), expected);
        const auto size = static_cast<int64_t>(length);
        EXPECT_EQ(sink.Reports.front(), (std::array<int64_t, 3>{0, size, 0}));
        EXPECT_EQ(sink.Reports.back(), (std::array<int64_t, 3>{0, size, size}));
        for (std::size_t i = 1; i < sink.Reports.size(); ++i) {
            EXPECT_EQ(sink.Reports[i][0], 0);
            EXPECT_EQ(sink.Reports[i][1], size);
            EXPECT_GE(sink.Reports[i][2], sink.Reports[i - 1][2]);
        }

        TSink stopping;
        stopping.Abandon = &abandon;
        EXPECT_THROW(DigestOfFile(TAlgorithm::BLAKE3, file, &abandon, &stopping), EDigestAbandoned);
        EXPECT_EQ(stopping.Reports.back(), (std::array<int64_t, 3>{0, size, size}));
    }

    // A file cut short while its parts are read fails; it is never the digest of a part.
    class TCuttingSink : public TProgressSink {
    public:
        explicit TCuttingSink(std::filesystem::path file) : FFile(std::move(file)) {}
        void Report(int64_t, int64_t, int64_t current) override {
            if (current == 0)
                std::filesystem::resize_file(FFile, BLAKE3ReadPart);
        }

    private:
        std::filesystem::path FFile;
    };
    const std::filesystem::path file = Write("cut.bin", RandomBytes(2 * first, 8));
    TCuttingSink cutting(file);
    EXPECT_THROW(DigestOfFile(TAlgorithm::BLAKE3, file, nullptr, &cutting), EReadError);
}

// A digest covers one state of its file: a file changed between the open and the end of the read
// is read again, and one that never holds still fails rather than give a digest of a mix.
TEST_F(FileDigest, FileChangedWhileReadIsReadAgain) {
    class TChangingSink : public TProgressSink {
    public:
        TChangingSink(std::filesystem::path file, int changes)
            : FFile(std::move(file)), FChanges(changes) {}
        void Report(int64_t start, int64_t, int64_t current) override {
            Reads += current == start ? 1 : 0;
            if (Changed < FChanges) {
                ++Changed;
                std::ofstream(FFile, std::ios::binary | std::ios::app) << 'x';
            }
        }
        int Reads = 0;
        int Changed = 0;

    private:
        std::filesystem::path FFile;
        int FChanges;
    };
    const std::filesystem::path file = Write("changing", "abc");
    const TFileDigest quiet =
        DigestOfFileAsRead(TAlgorithm::MD5, file, nullptr, nullptr, DefaultReadPlan);
    EXPECT_EQ(quiet.Text, DigestOfBuffer(TAlgorithm::MD5, "abc", 3));
    EXPECT_EQ(quiet.Identity, IdentityOfFile(file));

    TChangingSink once(file, 1);
    const TFileDigest again =
        DigestOfFileAsRead(TAlgorithm::MD5, file, nullptr, &once, DefaultReadPlan);
    EXPECT_EQ(again.Text, DigestOfBuffer(TAlgorithm::MD5, "abcx", 4));
    EXPECT_EQ(again.Identity, IdentityOfFile(file));
    EXPECT_EQ(once.Reads, 2);

    TChangingSink always(file, 1000);
    try {
        DigestOfFileAsRead(TAlgorithm::MD5, file, nullptr, &always, DefaultReadPlan);
        ADD_FAILURE() << "a digest of a file that never held still";
    } catch (const EFileChanged& error) {
        EXPECT_EQ(FailureReasonOf(error), "The file changed while it was read");
    }
    EXPECT_EQ(always.Reads, ReadAttempts);
}

// Files that report a size they do not hold: the digest is that of the bytes reading them
// yields, as cat gives them (read here through the standard library to its end).
TEST(SystemFileDigest, ProcAndSysFilesAreReadToTheirEnd) {
    for (const char* name : {"/proc/version", "/sys/kernel/mm/transparent_hugepage/enabled",
                             "/sys/kernel/mm/transparent_hugepage/defrag"}) {
        std::ifstream file(name, std::ios::binary);
        if (!file)
            continue;
        const std::string bytes((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty()) << name;
        for (const TAlgorithmInfo& row : Algorithms())
            EXPECT_EQ(DigestOfFile(row.Id, name),
                      DigestOfBuffer(row.Id, bytes.data(), bytes.size()))
                << name << ", " << row.Name;
    }
}

TEST_F(FileDigest, HashFileReadsWholeChunks) {
    class TCountingSink : public TProgressSink {
    public:
        void Report(int64_t, int64_t end, int64_t current) override {
            if (current < end)
                ++Chunks;
        }
        int Chunks = 0;
    };
    // A chunk of 100000 bytes is rounded up to whole SHA-1 blocks (100032) and spans the file
    // stream's blocks.
    const std::size_t block = TFileStream::BlockSize;
    const struct {
        int32_t ChunkSize;
        std::size_t Length;
        int Chunks;
    } rows[] = {{8192, 0, 0},
                {8192, 8192, 1},
                {8192, 8193, 2},
                {8192, 3 * block + 1, int(3 * block / 8192) + 1},
                {100000, 5 * block + 1, int((5 * block + 1 + 100031) / 100032)}};
    for (const auto& row : rows) {
        const std::string bytes = RandomBytes(row.Length, 3);
        TCountingSink sink;
        StreamChunkSize = row.ChunkSize;
        EXPECT_EQ(HashFile(THash_SHA1::Class(), Write("c", bytes), &TFormat_HEX::Class(), &sink),
                  OpenSSLHex(EVP_sha1(), bytes.data(), bytes.size()));
        StreamChunkSize = 8192;
        EXPECT_EQ(sink.Chunks, row.Chunks) << row.Length;
    }
}

TEST_F(FileDigest, FailuresRaiseForEveryAlgorithm) {
    const std::filesystem::path missing = FDir / "missing";
    for (const TAlgorithmInfo& row : Algorithms()) {
        const TAlgorithm algorithm = row.Id;
        try {
            DigestOfFile(algorithm, missing);
            ADD_FAILURE() << "missing file hashed, " << row.Name;
        } catch (const EFOpenError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Cannot open file \"" + missing.string() + "\". " + MissingFileReason());
        }
        EXPECT_THROW(DigestOfFile(algorithm, FDir), EFOpenError) << row.Name;
    }
}

TEST_F(FileDigest, AbandonedDigestsRaiseInsteadOfReturning) {
    const std::filesystem::path file = Write("big", RandomBytes(50000, 9));
    const std::filesystem::path empty = Write("empty", "");
    const std::atomic<bool> abandon{true};
    for (const TAlgorithmInfo& row : Algorithms()) {
        EXPECT_THROW(DigestOfFile(row.Id, file, &abandon), EDigestAbandoned) << row.Name;
        EXPECT_THROW(DigestOfFile(row.Id, empty, &abandon), EDigestAbandoned) << row.Name;
    }
    const std::atomic<bool> goOn{false};
    EXPECT_EQ(DigestOfFile(TAlgorithm::SHA256, file, &goOn),
              DigestOfFile(TAlgorithm::SHA256, file));
}

// Every algorithm tells its progress: from the start, never backwards, at least every 64 KiB,
// ending at the file's size; and the digest is the same as without a sink.
TEST_F(FileDigest, ProgressForEveryAlgorithm) {
    class TRecordingSink : public TProgressSink {
    public:
        void Report(int64_t start, int64_t end, int64_t current) override {
            Reports.push_back({start, end, current});
        }
        std::vector<std::array<int64_t, 3>> Reports;
    };
    const std::string bytes = RandomBytes(100000, 11);
    const std::filesystem::path file = Write("progress", bytes);
    for (const TAlgorithmInfo& row : Algorithms()) {
        SCOPED_TRACE(row.Name);
        TRecordingSink sink;
        const std::atomic<bool> goOn{false};
        EXPECT_EQ(DigestOfFile(row.Id, file, &goOn, &sink), DigestOfFile(row.Id, file));
        ASSERT_GE(sink.Reports.size(), 3u);
        EXPECT_EQ(sink.Reports.front(), (std::array<int64_t, 3>{0, 100000, 0}));
        EXPECT_EQ(sink.Reports.back(), (std::array<int64_t, 3>{0, 100000, 100000}));
        for (std::size_t i = 1; i < sink.Reports.size(); ++i) {
            EXPECT_EQ(sink.Reports[i][1], 100000);
            EXPECT_GE(sink.Reports[i][2], sink.Reports[i - 1][2]);
            EXPECT_LE(sink.Reports[i][2] - sink.Reports[i - 1][2], 65536);
        }
    }
}

TEST(FailureReason, TheSystemsWordsWithoutTheFileName) {
    const std::pair<std::exception_ptr, std::string> rows[] = {
        {std::make_exception_ptr(EFOpenError("/x/y", "Permission denied")), "Permission denied"},
        {std::make_exception_ptr(std::system_error(EISDIR, std::generic_category())),
         "Is a directory"},
        {std::make_exception_ptr(EReadError()), "Stream read error"},
        {std::make_exception_ptr(std::runtime_error("other")), "other"}};
    for (const auto& [error, reason] : rows) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            EXPECT_EQ(FailureReasonOf(e), reason);
        }
    }
    // A real missing file, through the engine.
    try {
        DigestOfFile(TAlgorithm::CRC32,
                     std::filesystem::temp_directory_path() / "corvanth-nonexistent");
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_EQ(FailureReasonOf(e), MissingFileReason());
    }
}

// A file that cannot be opened is classified from the error of its one open: the list's compute
// step (the window) and HashInputs (corvanth-sum) give the same reason, and only a missing file
// counts as missing.
TEST_F(FileDigest, FailuresAreClassifiedFromTheOneOpen) {
    const std::filesystem::path file = Write("plain", "x");
    const struct {
        std::filesystem::path Path;
        bool Missing;
    } rows[] = {
        {FDir / "missing", true},       {FDir / "missing-folder" / "x", true}, {FDir, false},
#ifndef _WIN32 // Windows tells neither a file on the way nor a name too long from a missing file
        {file / "below-a-file", false}, {FDir / std::string(300, 'n'), false},
#endif
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Path.string().substr(0, 80));
        std::string windowReason;
        try {
            DigestOfFile(TAlgorithm::SHA256, row.Path);
            ADD_FAILURE() << "hashed";
        } catch (const std::exception& error) {
            windowReason = FailureReasonOf(error);
            EXPECT_EQ(FailureCodeOf(error) == std::errc::no_such_file_or_directory, row.Missing);
        }
        for (const TAlgorithm algorithm : {TAlgorithm::SHA256, TAlgorithm::MD5}) {
            // MD5 goes through the lanes where this CPU has them.
            std::vector<THashInput> inputs(20, THashInput{row.Path.string(), algorithm});
            HashInputs(inputs, 2, [&](std::size_t, THashOutcome outcome) {
                EXPECT_TRUE(outcome.Digest.empty());
                EXPECT_EQ(outcome.Reason, windowReason);
                EXPECT_EQ(outcome.Missing, row.Missing);
            });
        }
    }
}

} // namespace
