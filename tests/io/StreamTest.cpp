// HashStream over synthetic streams, and the file stream underneath HashFile.

#include "FileChanges.h"
#include "HashTestSupport.h"
#include "filehash/HashStream.h"
#include "hash/DigHash.h"
#include "hash/HashDispatch.h"
#include "io/ReadAhead.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>
#include <unistd.h>

#ifdef _WIN32
#include <windows.h>

#include <tlhelp32.h>
#endif

namespace {

uint8_t ByteAt(int64_t position) {
    return static_cast<uint8_t>(position * 131 + (position >> 9));
}

// A stream of a given size whose byte at position p is ByteAt(p); it logs every request.
// With fillBytes false it leaves the caller's buffer untouched, for very long streams.
class TSyntheticStream : public TStream {
public:
    TSyntheticStream(int64_t size, int64_t available, bool fillBytes = true)
        : FSize(size), FAvailable(available), FFill(fillBytes) {}

    int64_t Size() override { return FSize; }
    int64_t Position() override { return FPosition; }
    void Seek(int64_t position) override { FPosition = position; }
    int64_t Read(void* buffer, int64_t count) override {
        Requests.push_back(count);
        const int64_t n = std::max<int64_t>(0, std::min(count, FAvailable - FPosition));
        if (FFill)
            for (int64_t i = 0; i < n; ++i)
                static_cast<uint8_t*>(buffer)[i] = ByteAt(FPosition + i);
        FPosition += n;
        Delivered += n;
        return n;
    }

    std::vector<int64_t> Requests;
    int64_t Delivered = 0;

private:
    int64_t FSize, FAvailable, FPosition = 0;
    bool FFill;
};

struct TReport {
    int64_t Start, End, Current;
    bool operator==(const TReport&) const = default;
};

class TRecordingSink : public TProgressSink {
public:
    void Report(int64_t start, int64_t end, int64_t current) override {
        Reports.push_back({start, end, current});
    }
    std::vector<TReport> Reports;
};

std::string ReferenceMD5(int64_t from, int64_t count) {
    std::string bytes;
    for (int64_t i = 0; i < count; ++i)
        bytes.push_back(static_cast<char>(ByteAt(from + i)));
    return OpenSSLHex(EVP_md5(), bytes.data(), bytes.size());
}

TEST(HashStream, ReadsInChunksFromTheCurrentPosition) {
    TSyntheticStream stream(30000, 30000);
    stream.Seek(1000);
    TRecordingSink sink;
    const std::string digest =
        HashStream(THash_MD5::Class(), stream, 2 * 8192 + 5, &TFormat_HEX::Class(), &sink);
    EXPECT_EQ(digest, ReferenceMD5(1000, 2 * 8192 + 5));
    EXPECT_EQ(stream.Requests, (std::vector<int64_t>{8192, 8192, 5}));
    const int64_t end = 1000 + 2 * 8192 + 5;
    EXPECT_EQ(sink.Reports, (std::vector<TReport>{{1000, end, 1000},
                                                  {1000, end, 1000 + 8192},
                                                  {1000, end, 1000 + 2 * 8192},
                                                  {1000, end, end}}));
}

TEST(HashStream, NegativeSizeHashesTheWholeStreamAndZeroSizeNothing) {
    TSyntheticStream whole(9000, 9000);
    whole.Seek(4321);
    EXPECT_EQ(HashStream(THash_MD5::Class(), whole, -1, &TFormat_HEX::Class(), nullptr),
              ReferenceMD5(0, 9000));
    EXPECT_EQ(whole.Delivered, 9000);

    TSyntheticStream none(9000, 9000);
    none.Seek(77);
    TRecordingSink sink;
    EXPECT_EQ(HashStream(THash_MD5::Class(), none, 0, &TFormat_HEX::Class(), &sink),
              "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_TRUE(none.Requests.empty());
    EXPECT_EQ(sink.Reports, (std::vector<TReport>{{77, 77, 77}}));
}

TEST(HashStream, ChunkIsRoundedUpToWholeBlocks) {
    const struct {
        int32_t Setting;
        const TDigHashClass* Class;
        int64_t Chunk;
        int32_t SettingAfter;
    } rows[] = {{100, &THash_MD5::Class(), 128, 100},
                {150, &THash_MD5::Class(), 192, 150},
                {150, &THash_SHA512::Class(), 256, 150},
                {0, &THash_MD5::Class(), 8192, 8192},
                {-3, &THash_SHA512::Class(), 8192, 8192}};
    for (const auto& row : rows) {
        StreamChunkSize = row.Setting;
        TSyntheticStream stream(20000, 20000);
        HashStream(*row.Class, stream, 20000, nullptr, nullptr);
        EXPECT_EQ(stream.Requests.front(), row.Chunk) << row.Setting;
        EXPECT_EQ(StreamChunkSize, row.SettingAfter);
    }
    StreamChunkSize = 8192;
}

TEST(HashStream, ShortStreamRaisesReadErrorAfterCleaningUp) {
    TSyntheticStream stream(20000, 10000);
    TRecordingSink sink;
    TWipeLog log;
    try {
        HashStream(THash_SHA256::Class(), stream, -1, &TFormat_HEX::Class(), &sink);
        ADD_FAILURE() << "a short stream gave a digest";
    } catch (const EReadError& e) {
        EXPECT_STREQ(e.what(), "Stream read error");
    }
    ASSERT_FALSE(sink.Reports.empty());
    EXPECT_EQ(sink.Reports.back(), (TReport{0, 20000, 20000}));
    // The read buffer held message bytes: it was wiped.
    bool bufferWiped = false;
    for (const auto& range : log.Ranges)
        bufferWiped = bufferWiped || (range.AllZero && range.Length >= 8192);
    EXPECT_TRUE(bufferWiped);
}

TEST(HashStream, FinalReportAlsoWhenTheStreamFailsBeforeReading) {
    class TBrokenStream : public TSyntheticStream {
    public:
        TBrokenStream() : TSyntheticStream(100, 100) {}
        int64_t Size() override { throw EReadError(); }
    } stream;
    TRecordingSink sink;
    EXPECT_THROW(HashStream(THash_MD5::Class(), stream, -1, nullptr, &sink), EReadError);
    EXPECT_EQ(sink.Reports, (std::vector<TReport>{{0, 0, 0}}));
}

TEST(HashStream, SinkErrorPassesThrough) {
    class TStopSink : public TProgressSink {
    public:
        void Report(int64_t, int64_t, int64_t current) override {
            ++Calls;
            if (current >= 8192)
                throw std::runtime_error("stop");
        }
        int Calls = 0;
    } sink;
    TSyntheticStream stream(50000, 50000);
    EXPECT_THROW(HashStream(THash_MD5::Class(), stream, -1, nullptr, &sink), std::runtime_error);
    EXPECT_EQ(stream.Delivered, 8192);
    EXPECT_EQ(sink.Calls, 3); // two chunk reports, then the final one
}

// Reading to the end: what a stream reports against what it yields. The stream turns into a
// second shape (reported size, bytes held) once a number of bytes has been delivered.
TEST(HashStreamToEnd, CoversWhatReadingYieldsAndFailsWhereTheStreamShrank) {
    class TChangingStream : public TStream {
    public:
        TChangingStream(int64_t size, int64_t held, int64_t changeAfter, int64_t newSize,
                        int64_t newHeld)
            : FSize(size), FHeld(held), FChangeAfter(changeAfter), FNewSize(newSize),
              FNewHeld(newHeld) {}
        int64_t Size() override { return Changed() ? FNewSize : FSize; }
        int64_t Position() override { return FPosition; }
        void Seek(int64_t position) override { FPosition = position; }
        int64_t Read(void* buffer, int64_t count) override {
            const int64_t held = Changed() ? FNewHeld : FHeld;
            const int64_t n = std::max<int64_t>(0, std::min(count, held - FPosition));
            for (int64_t i = 0; i < n; ++i)
                static_cast<uint8_t*>(buffer)[i] = ByteAt(FPosition + i);
            FPosition += n;
            return n;
        }

    private:
        bool Changed() const { return FChangeAfter >= 0 && FPosition >= FChangeAfter; }
        int64_t FSize, FHeld, FChangeAfter, FNewSize, FNewHeld, FPosition = 0;
    };
    const struct {
        const char* Name;
        int64_t Size, Held, ChangeAfter, NewSize, NewHeld;
        int64_t Hashed; // -1: Stream read error
    } rows[] = {
        {"holds what it reports", 9000, 9000, -1, 0, 0, 9000},
        {"reports more than it holds (sysfs)", 4096, 7, -1, 0, 0, 7},
        {"reports nothing (proc)", 0, 20000, -1, 0, 0, 20000},
        {"grows while read", 10000, 10000, 8192, 30000, 30000, 30000},
        {"shrinks while read", 20000, 20000, 8192, 10000, 10000, -1},
        {"shrinks below what was read", 20000, 20000, 16384, 4000, 4000, -1},
        {"shrinks after its bytes were read", 20000, 20000, 20000, 19999, 19999, -1},
        {"holds less and shrinks", 4096, 7, 7, 7, 7, -1},
    };
    for (const auto& row : rows) {
        TChangingStream stream(row.Size, row.Held, row.ChangeAfter, row.NewSize, row.NewHeld);
        TRecordingSink sink;
        if (row.Hashed < 0) {
            EXPECT_THROW(HashStreamToEnd(THash_MD5::Class(), stream, &TFormat_HEX::Class(), &sink),
                         EReadError)
                << row.Name;
            continue;
        }
        EXPECT_EQ(HashStreamToEnd(THash_MD5::Class(), stream, &TFormat_HEX::Class(), &sink),
                  ReferenceMD5(0, row.Hashed))
            << row.Name;
        ASSERT_FALSE(sink.Reports.empty());
        EXPECT_EQ(sink.Reports.back(), (TReport{0, row.Hashed, row.Hashed})) << row.Name;
        // Progress never runs backwards and never passes the end it names.
        for (std::size_t i = 1; i < sink.Reports.size(); ++i)
            EXPECT_TRUE(sink.Reports[i].Current >= sink.Reports[i - 1].Current &&
                        sink.Reports[i].Current <= sink.Reports[i].End)
                << row.Name;
    }
}

// A compression that does nothing but keep the last block, so that gigabytes go through the
// framework in moments.
uint8_t LastBlock[64];
void KeepLastBlock(uint32_t*, const uint8_t* blocks, std::size_t count) {
    std::memcpy(LastBlock, blocks + 64 * (count - 1), 64);
}

TEST(HashStream, StreamsAbove4GiBAreReadAndCountedInFull) {
    const TCompressions32::TOverride keep(Compressions32(TCompressAlgorithm::MD5), KeepLastBlock);
    const int64_t size = (int64_t{1} << 32) + 100;
    TSyntheticStream stream(size, size, false);
    class TLastSink : public TProgressSink {
    public:
        void Report(int64_t start, int64_t end, int64_t current) override {
            Last = {start, end, current};
        }
        TReport Last{};
    } sink;
    HashStream(THash_MD5::Class(), stream, -1, nullptr, &sink);
    EXPECT_EQ(stream.Delivered, size);
    EXPECT_EQ(sink.Last, (TReport{0, size, size}));
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | LastBlock[56 + i];
    EXPECT_EQ(bits, static_cast<uint64_t>(size) * 8);
}

using FileStream = TTempFolderTest;

std::string OpenErrorText(const std::filesystem::path& path) {
    try {
        TFileStream stream(path);
    } catch (const EFOpenError& e) {
        return e.what();
    }
    return "opened";
}

TEST_F(FileStream, OpenErrorsNameTheExpandedFileAndTheSystemReason) {
    EXPECT_EQ(OpenErrorText(FDir / "missing"),
              "Cannot open file \"" + (FDir / "missing").string() + "\". " + MissingFileReason());
    EXPECT_EQ(OpenErrorText(FDir), "Cannot open file \"" + FDir.string() + "\". " + FolderReason());
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(FDir);
    const std::string relative = OpenErrorText("missing");
    std::filesystem::current_path(here);
    EXPECT_EQ(relative,
              "Cannot open file \"" + (FDir / "missing").string() + "\". " + MissingFileReason());
}

// The identity that tells a file's state: the same as long as nothing touches the file, another
// after every kind of change, even one that keeps the size and sets the time back.
TEST_F(FileStream, IdentityChangesWithEveryKindOfChange) {
    for (const TFileChangeCase& each : FileChanges) {
        SCOPED_TRACE(each.Name);
        const std::filesystem::path file = Write("identity", "the file's first content");
        const TFileIdentity before = IdentityOfFile(file);
        ASSERT_TRUE(before.Known());
        EXPECT_EQ(before.Size, 24);
        EXPECT_EQ(IdentityOfFile(file), before);
        {
            // The open handle tells what the name tells.
            TFileStream stream(file);
            EXPECT_EQ(stream.OpenedIdentity(), before);
            EXPECT_EQ(stream.Identity(), before);
        }
        ChangeFile(file, each.Change);
        EXPECT_NE(IdentityOfFile(file), before);
        EXPECT_EQ(IdentityOfFile(file).Known(), each.Change != TFileChange::Deleted);
    }
    EXPECT_FALSE(IdentityOfFile(FDir / "never there").Known());
}

// A change while the file is open shows on its handle, against the identity it was opened with.
TEST_F(FileStream, HandleSeesAChangeMadeWhileItIsOpen) {
    const std::filesystem::path file = Write("open", "abc");
    TFileStream stream(file);
    std::ofstream(file, std::ios::binary | std::ios::app) << "d";
    EXPECT_EQ(stream.Identity().Size, 4);
    EXPECT_NE(stream.Identity(), stream.OpenedIdentity());
}

// Copies and views, in any mix, small and large, with seeks among them.
TEST_F(FileStream, MixedReadsViewsAndSeeksDeliverTheFileBytes) {
    std::mt19937 random(7);
    std::string content(3 * TFileStream::BlockSize + 12345, '\0');
    for (char& c : content)
        c = static_cast<char>(random());
    TFileStream stream(Write("data", content));
    EXPECT_EQ(stream.Size(), static_cast<int64_t>(content.size()));

    std::string buffer(2 * TFileStream::BlockSize, '\0');
    const int64_t sizes[] = {1, 8192, 100, TFileStream::BlockSize, 3, 2 * TFileStream::BlockSize};
    for (int round = 0; round < 120; ++round) {
        if (round % 7 == 3)
            stream.Seek(std::uniform_int_distribution<int64_t>(0, stream.Size())(random));
        const int64_t position = stream.Position();
        const int64_t wanted = sizes[round % 6];
        const char* got = buffer.data();
        int64_t count = 0;
        if (round % 4 < 2) {
            count = stream.Read(buffer.data(), wanted);
        } else {
            const std::span<const uint8_t> view = stream.ReadView(wanted);
            got = reinterpret_cast<const char*>(view.data());
            count = static_cast<int64_t>(view.size());
        }
        ASSERT_EQ(count > 0, position < stream.Size());
        ASSERT_LE(count, wanted);
        ASSERT_EQ(content.compare(static_cast<std::size_t>(position),
                                  static_cast<std::size_t>(count), got,
                                  static_cast<std::size_t>(count)),
                  0)
            << "read of " << wanted << " at " << position;
        ASSERT_EQ(stream.Position(), position + count);
    }
}

// Reading to the end, through views and through copies of a block or more (straight from the
// system): what was in the file when reading reached its end, or a read error where the file
// shrank below the size it had when it was opened. The identity taken at the end tells a change
// that reading did not see; a read that stopped short at the opened size is the end.
TEST_F(FileStream, ReadingToTheEndCoversGrowthAndFailsWhereTheFileShrank) {
    const int64_t block = TFileStream::BlockSize;
    const std::string content = RandomBytes(static_cast<std::size_t>(6 * block + 99), 21);
    const struct {
        const char* Name;
        int64_t Size;     // at open
        int64_t ChangeAt; // position at which the file takes its new size
        int64_t NewSize;
        int64_t Hashed;       // -1: Stream read error
        bool ChangedAtEnd[2]; // through views, through copies
    } rows[] = {
        {"as opened", 6 * block + 99, -1, 0, 6 * block + 99, {false, false}},
        {"a small file", 100, -1, 0, 100, {false, false}},
        {"empty", 0, -1, 0, 0, {false, false}},
        {"grows before the first read", 100, 0, 5 * block, 5 * block, {true, true}},
        // A copy takes the small file and its end in one call, before the change.
        {"grows after its end was read", 100, 100, 200, 100, {true, false}},
        {"shrinks while read", 6 * block + 99, 2 * block, 3 * block + 1, -1, {}},
        {"shrinks to what was read", 6 * block + 99, 2 * block, 2 * block, -1, {}},
    };
    for (const bool copies : {false, true}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.Name) + (copies ? ", copies" : ", views"));
            const std::filesystem::path path =
                Write("data", content.substr(0, static_cast<std::size_t>(row.Size)));
            auto resize = [&](int64_t size) {
                if (size < row.Size)
                    std::filesystem::resize_file(path, static_cast<uintmax_t>(size));
                else
                    std::ofstream(path, std::ios::binary | std::ios::app)
                        << content.substr(static_cast<std::size_t>(row.Size),
                                          static_cast<std::size_t>(size - row.Size));
            };
            TFileStream stream(path);
            TFileReadToEnd reader(stream);
            std::string read, buffer(static_cast<std::size_t>(block), '\0');
            const auto next = [&]() -> std::string_view {
                if (copies)
                    return {buffer.data(),
                            static_cast<std::size_t>(reader.Read(buffer.data(), block))};
                const std::span<const uint8_t> view = reader.Next(8192);
                return {reinterpret_cast<const char*>(view.data()), view.size()};
            };
            try {
                for (;;) {
                    if (static_cast<int64_t>(read.size()) == row.ChangeAt)
                        resize(row.NewSize);
                    const std::string_view piece = next();
                    if (piece.empty())
                        break;
                    read.append(piece);
                }
            } catch (const EReadError&) {
                EXPECT_EQ(row.Hashed, -1);
                continue;
            }
            ASSERT_EQ(static_cast<int64_t>(read.size()), row.Hashed);
            EXPECT_TRUE(read == content.substr(0, read.size()));
            EXPECT_TRUE(next().empty());
            EXPECT_EQ(reader.EndIdentity() != stream.OpenedIdentity(), row.ChangedAtEnd[copies]);
        }
    }
}

TEST_F(FileStream, ExactReadPastTheEndFails) {
    TFileStream stream(Write("short", "0123456789"));
    char buffer[16];
    stream.ReadBuffer(buffer, 4);
    try {
        stream.ReadBuffer(buffer, 7);
        ADD_FAILURE() << "read past the end";
    } catch (const EReadError& e) {
        EXPECT_STREQ(e.what(), "Stream read error");
    }
}

TEST_F(FileStream, ReadAheadHandsOverBlocksAcrossOddReadsAndSeeks) {
    const int64_t block = TFileStream::BlockSize;
    const int64_t ahead = DefaultReadPlan.SlotCount * block;
    const std::string content = RandomBytes(static_cast<std::size_t>(24 * block + 777), 11);
    TFileStream stream(Write("data", content));
    // Each step jumps by Jump from the current position, then makes Repeat exact reads of Size.
    const struct {
        int64_t Jump, Size, Repeat;
    } steps[] = {
        {0, 2047, 1100},        // small reads past the first refill, into read-ahead blocks
        {0, block + 3, 2},      // exact reads spanning whole handoffs
        {-10, 20, 1},           // back inside the block in hand
        {-2 * ahead, 4099, 3},  // back behind everything read ahead
        {ahead + 1, 8191, 300}, // forward past the blocks read ahead
        {0, 1, 5},              // single bytes on from there
        {-block / 2, block, 2}, // back half a block, then on in order again
        {0, 9999, 1},
    };
    std::string buffer;
    for (const auto& step : steps) {
        stream.Seek(stream.Position() + step.Jump);
        buffer.resize(static_cast<std::size_t>(step.Size));
        for (int64_t i = 0; i < step.Repeat; ++i) {
            const int64_t position = stream.Position();
            stream.ReadBuffer(buffer.data(), step.Size);
            ASSERT_EQ(buffer.compare(0, buffer.size(), content, static_cast<std::size_t>(position),
                                     buffer.size()),
                      0)
                << "read of " << step.Size << " at " << position;
        }
    }
    // On to the end in odd pieces: the last bytes arrive, then the end, then the end again.
    int64_t position = stream.Position();
    for (int64_t got; (got = stream.Read(buffer.data(), 3333)) > 0; position += got)
        ASSERT_EQ(buffer.compare(0, static_cast<std::size_t>(got), content,
                                 static_cast<std::size_t>(position), static_cast<std::size_t>(got)),
                  0)
            << "read at " << position;
    EXPECT_EQ(position, static_cast<int64_t>(content.size()));
    EXPECT_EQ(stream.Read(buffer.data(), 1), 0);
    stream.Seek(position - 2);
    EXPECT_EQ(stream.Read(buffer.data(), 5), 2);
}

TEST_F(FileStream, FileThatShrinksWhileReadAheadIsPendingFailsTheExactRead) {
    const int64_t block = TFileStream::BlockSize;
    const std::string content = RandomBytes(static_cast<std::size_t>(8 * block), 12);
    const std::filesystem::path path = Write("data", content);
    TFileStream stream(path);
    std::string buffer(2048, '\0');
    for (int64_t i = 0; i < block; i += 2048)
        stream.ReadBuffer(buffer.data(), 2048);
    stream.ReadBuffer(buffer.data(), 2048); // the helper is reading ahead now
    std::filesystem::resize_file(path, 3 * block);
    std::string rest(static_cast<std::size_t>(8 * block - stream.Position()), '\0');
    try {
        stream.ReadBuffer(rest.data(), static_cast<int64_t>(rest.size()));
        ADD_FAILURE() << "the shrunk file was read to its old size";
    } catch (const EReadError& e) {
        EXPECT_STREQ(e.what(), "Stream read error");
    }
    // Going back reads the file as it is now.
    stream.Seek(3 * block - 10);
    EXPECT_EQ(stream.Read(buffer.data(), 2048), 10);
    EXPECT_EQ(buffer.compare(0, 10, content, static_cast<std::size_t>(3 * block - 10), 10), 0);
    EXPECT_EQ(stream.Read(buffer.data(), 2048), 0);
}

std::size_t ThreadCount() {
#ifdef _WIN32
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    std::size_t count = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        count += entry.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snapshot);
    return count;
#else
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
#endif
}

TEST_F(FileStream, ClosingWithReadAheadPendingStopsTheHelperAndWipesItsBlocks) {
    const int64_t block = TFileStream::BlockSize;
    const std::filesystem::path path =
        Write("data", RandomBytes(static_cast<std::size_t>(16 * block), 13));
    // A sanitizer's runtime may start a thread of its own along with the first one.
    std::thread([] {}).join();
    const std::size_t threadsBefore = ThreadCount();
    TWipeLog log;
    {
        TFileStream stream(path);
        std::string buffer(8192, '\0');
        for (int64_t i = 0; i <= block; i += 8192)
            stream.ReadBuffer(buffer.data(), 8192);
        EXPECT_EQ(ThreadCount(), threadsBefore + 1);
    }
    EXPECT_EQ(ThreadCount(), threadsBefore);
    int wipedBuffers = 0;
    for (const auto& range : log.Ranges)
        wipedBuffers += range.AllZero && range.Length == block;
    EXPECT_EQ(wipedBuffers, 1 + DefaultReadPlan.SlotCount); // the stream's block and the helper's
}

// A reader of a synthetic file of ByteAt bytes that fails once at FailAt; it logs each offset
// it was asked for and each it answered.
struct TFakeFile {
    int64_t Size = 0;
    int64_t FailAt = -1;
    std::mutex Lock;
    std::condition_variable Answered;
    std::vector<int64_t> Asked, Done;

    int64_t operator()(void* buffer, int64_t count, int64_t offset) {
        {
            std::lock_guard guard(Lock);
            Asked.push_back(offset);
            if (offset == FailAt) {
                FailAt = -1;
                throw EReadError();
            }
        }
        const int64_t n = std::max<int64_t>(0, std::min(count, Size - offset));
        for (int64_t i = 0; i < n; ++i)
            static_cast<uint8_t*>(buffer)[i] = ByteAt(offset + i);
        std::lock_guard guard(Lock);
        Done.push_back(offset);
        Answered.notify_all();
        return n;
    }
    void WaitFor(int64_t offset) {
        std::unique_lock lock(Lock);
        Answered.wait(lock, [&] { return std::count(Done.begin(), Done.end(), offset) > 0; });
    }
};

TEST(ReadAhead, BlocksErrorsAndRestartsArriveAtTheirOffsets) {
    constexpr int64_t block = 4096;
    TFakeFile file;
    file.Size = 10 * block + 100;
    file.FailAt = 6 * block;
    TReadAhead ahead([&file](void* b, int64_t c, int64_t o) { return file(b, c, o); }, block, 2);
    auto expectBlock = [&](int64_t offset, int64_t fill) {
        const TReadAhead::TBlock got = ahead.Next(offset);
        ASSERT_EQ(got.Fill, fill) << "at " << offset;
        for (int64_t i = 0; i < fill; ++i)
            ASSERT_EQ(got.Data[i], ByteAt(offset + i)) << "at " << offset + i;
    };
    expectBlock(0, block);
    expectBlock(block, block);
    expectBlock(5 * block, block); // a jump drops the blocks read ahead
    // The failure comes where it happened, and that read is tried again on the next call.
    EXPECT_THROW(ahead.Next(6 * block), EReadError);
    expectBlock(6 * block, block);
    // With the block after it read, the helper waits to read at 8 blocks.
    file.WaitFor(7 * block);
    ahead.Pause();
    expectBlock(8 * block, block); // after a pause, even at the offset that was next
    expectBlock(3 * block + 5, block);
    expectBlock(10 * block + 5, 95);
    expectBlock(10 * block + 100, 0);
    expectBlock(10 * block + 100, 0); // the end is asked again, not remembered
    expectBlock(0, block);
    std::lock_guard guard(file.Lock);
    EXPECT_EQ(std::count(file.Asked.begin(), file.Asked.end(), 6 * block), 2);
}

} // namespace
