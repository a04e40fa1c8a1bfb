// Several digests from one read of a file.

#include "HashTestSupport.h"
#include "filehash/DigestFanOut.h"
#include "filehash/FileDigest.h"
#include "filehash/StreamDigest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using DigestsOfFileTest = TTempFolderTest;

// Builds a set by adding each listed algorithm in turn, so a listed duplicate just adds the same
// algorithm again.
TAlgorithmSet SetOf(std::initializer_list<TAlgorithm> algorithms) {
    TAlgorithmSet set;
    for (const TAlgorithm algorithm : algorithms)
        set.Add(algorithm);
    return set;
}

// The set of every algorithm in Algorithms(), so new table rows are covered by the tests without
// edits here.
TAlgorithmSet EveryAlgorithm() {
    TAlgorithmSet set;
    for (const TAlgorithmInfo& row : Algorithms())
        set.Add(row.Id);
    return set;
}

// Each digest of the set as the buffer gives it, the others empty.
void ExpectDigestsOf(const std::string& bytes, TAlgorithmSet set,
                     const TAlgorithmMap<std::string>& digests, const TAlgorithmMap<int>& bits) {
    // Walks the whole table, not just the set, so an algorithm outside the set that still got a
    // digest fails as a mismatch against the empty string.
    for (const TAlgorithmInfo& row : Algorithms())
        EXPECT_EQ(digests[row.Id],
                  set.Has(row.Id) ? DigestOfBuffer(row.Id, bytes.data(), bytes.size(), bits[row.Id])
                                  : std::string())
            << row.Name << ", " << bytes.size() << " bytes";
}

TEST_F(DigestsOfFileTest, OneReadGivesEachDigestAsAlone) {
    // Lengths below are chosen around this block size, so an off-by-one at a block boundary shows
    // up as a wrong digest.
    const std::size_t block = DefaultReadPlan.BlockSize;
    TAlgorithmMap<int> bits;
    // Requested output sizes for BLAKE3 and BLAKE2b; the same map goes to both the file read and
    // the buffer reference, so the two must honour it alike.
    bits[TAlgorithm::BLAKE3] = 512;
    bits[TAlgorithm::BLAKE2b] = 256;
    // Three partial sets plus every algorithm, so engines are tested both alone and side by side
    // with the slower ones.
    const TAlgorithmSet sets[] = {
        SetOf({TAlgorithm::MD5, TAlgorithm::SHA1, TAlgorithm::SHA256}),
        SetOf({TAlgorithm::CRC32, TAlgorithm::BLAKE3, TAlgorithm::BLAKE2b, TAlgorithm::XXH128}),
        SetOf({TAlgorithm::SHA512}),
        EveryAlgorithm(),
    };
    // Around the block the engines are handed, and more blocks than wait for the slowest.
    for (const std::size_t length :
         {std::size_t{0}, std::size_t{1}, block - 1, block, block + 1, 11 * block + 77}) {
        // The seed follows the length, giving each length different content; length 0 uses seed 5
        // and yields an empty file.
        const std::string bytes = RandomBytes(length, static_cast<unsigned>(length) + 5);
        const std::filesystem::path file = Write("f", bytes);
        for (const TAlgorithmSet& set : sets) {
            // The plain entry point with no abandon flag and no progress sink.
            ExpectDigestsOf(bytes, set, DigestsOfFile(set, file, nullptr, nullptr, bits), bits);
            // Each engine on a thread of its own and all on the caller's, watched (in smaller
            // chunks than the blocks) and not.
            const std::atomic<bool> goOn{false};
            // Four runs per set: threaded or on the caller's thread, each with a never-raised
            // abandon flag or none, and every run must match the buffer digests.
            for (const bool threaded : {true, false})
                for (const std::atomic<bool>* abandon :
                     {&goOn, static_cast<const std::atomic<bool>*>(nullptr)})
                    ExpectDigestsOf(bytes, set,
                                    DigestsOfFileWithPlan(set, file, abandon, nullptr,
                                                          ReadPlanFor(set), bits, threaded),
                                    bits);
        }
    }
}

// Shrinks or abandons the read at its third chunk.
class TInterrupt : public TProgressSink {
public:
    // Holds the path so the file can be truncated while it is being read.
    TInterrupt(std::filesystem::path file, std::atomic<bool>* abandon)
        : FFile(std::move(file)), FAbandon(abandon) {}
    void Report(int64_t, int64_t end, int64_t current) override {
        // The final report (current == end) is ignored and does not count, so only the third
        // report before the end triggers anything.
        if (current == end || ++FReports != 3)
            return;
        // With a flag it raises abandonment; without one it cuts the file at the bytes read so
        // far, so the next read comes up short.
        if (FAbandon != nullptr)
            *FAbandon = true;
        else
            std::filesystem::resize_file(FFile, static_cast<std::uintmax_t>(current));
    }

private:
    std::filesystem::path FFile;
    std::atomic<bool>* FAbandon;
    int FReports = 0;
};

// Both threaded and single-threaded runs must turn a short read into EReadError and a raised flag
// into EDigestAbandoned, rather than returning partial digests.
TEST_F(DigestsOfFileTest, AFailureOrAbandonMidReadFailsEveryDigest) {
    const TAlgorithmSet set = SetOf({TAlgorithm::MD5, TAlgorithm::SHA256, TAlgorithm::BLAKE3});
    for (const bool threaded : {true, false}) {
        SCOPED_TRACE(threaded);
        // 6 MiB, large enough that the read is still in progress when the third report arrives.
        const std::filesystem::path file = Write("f", RandomBytes(6 << 20, 4));
        std::atomic<bool> abandon{false};
        TInterrupt shrink(file, nullptr);
        EXPECT_THROW(
            DigestsOfFileWithPlan(set, file, &abandon, &shrink, ReadPlanFor(set), {}, threaded),
            EReadError);
        // The first run truncated the file, so it is written again with the same seed before the
        // abandonment run.
        Write("f", RandomBytes(6 << 20, 4));
        TInterrupt stop(file, &abandon);
        EXPECT_THROW(
            DigestsOfFileWithPlan(set, file, &abandon, &stop, ReadPlanFor(set), {}, threaded),
            EDigestAbandoned);
    }
    // A missing file fails at open, before any digest work.
    EXPECT_THROW(DigestsOfFile(set, FDir / "missing"), EFOpenError);
}

// Small blocks and few of them: the threads and the caller hand every engine over many times,
// and each must still take its blocks whole and in order.
TEST(DigestFanOut, EveryEngineTakesEveryBlockInOrder) {
    // One MiB plus 333 bytes, so the last block is partial.
    const std::string bytes = RandomBytes((1 << 20) + 333, 9);
    std::vector<std::unique_ptr<TDigestEngine>> engines;
    std::vector<TDigestEngine*> fed;
    for (const TAlgorithmInfo& row : Algorithms()) {
        engines.push_back(row.Create(BitsOrDefault(row.Id, 0)));
        fed.push_back(engines.back().get());
    }
    TDigestFanOut fanOut(fed, 4096, 3, true);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // piece alternates between 1000 and 1000 ^ 6000 = 5272, neither a multiple of the 4096 block,
    // so feeds keep straddling block edges.
    for (std::size_t at = 0, piece = 1000; at < bytes.size(); at += piece, piece ^= 6000)
        fanOut.Feed(data + at, std::min(piece, bytes.size() - at));
    // Drain must be called before reading any engine's result; the loop below relies on it.
    fanOut.Drain();
    for (std::size_t k = 0; k < engines.size(); ++k) {
        const TAlgorithmInfo& row = Algorithms()[k];
        // Each engine's text must equal a one-shot digest of the same bytes at the default size.
        EXPECT_EQ(DigestText(*engines[k], BitsOrDefault(row.Id, 0)),
                  DigestOfBuffer(row.Id, bytes.data(), bytes.size()))
            << row.Name;
    }
}

// An engine that fails after some bytes, as an outside library might.
class TFailingEngine final : public TDigestEngine {
public:
    void Feed(const uint8_t*, std::size_t length) override {
        // Counts bytes across calls and throws once the total passes 100000, partway through the 1
        // MiB input.
        if ((FFed += length) > 100000)
            throw std::runtime_error("engine failed");
    }
    void Finish(uint8_t*) override {}

private:
    std::size_t FFed = 0;
};

TEST(DigestFanOut, AnEnginesFailureReachesTheCallerAndTheOthersGoOn) {
    const std::string bytes = RandomBytes(1 << 20, 8);
    TFailingEngine failing;
    TIncrementalDigest reference(TAlgorithm::SHA1);
    const std::unique_ptr<TDigestEngine> sha1 = InfoOf(TAlgorithm::SHA1).Create(160);
    TDigestFanOut fanOut({&failing, sha1.get()}, 4096, 3, true);
    for (std::size_t at = 0; at < bytes.size(); at += 1000)
        fanOut.Feed(reinterpret_cast<const uint8_t*>(bytes.data()) + at,
                    std::min<std::size_t>(1000, bytes.size() - at));
    // The engine's exception surfaces from Drain, not from Feed.
    EXPECT_THROW(fanOut.Drain(), std::runtime_error);
    // SHA-1 still saw every byte, so one engine's failure did not stop the others.
    EXPECT_EQ(DigestText(*sha1, 160), DigestOfBuffer(TAlgorithm::SHA1, bytes.data(), bytes.size()));
}

#ifndef _WIN32
// A named pipe can be read once: every digest comes from that one read.
TEST_F(DigestsOfFileTest, APipeReadOnceGivesEveryDigest) {
    const std::filesystem::path pipe = FDir / "pipe";
    // The FIFO is made in the test folder with owner-only access.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string bytes = RandomBytes(3 * DefaultReadPlan.BlockSize + 5, 6);
    // Opening a FIFO blocks until the other end is opened, so the writer needs its own thread
    // while this one opens for reading.
    std::thread writer([&] {
        const int handle = ::open(pipe.c_str(), O_WRONLY);
        // Adds each write's return value, continuing after partial writes until all bytes are
        // sent.
        for (std::size_t at = 0; at < bytes.size();)
            at += static_cast<std::size_t>(::write(handle, bytes.data() + at, bytes.size() - at));
        ::close(handle);
    });
    const TAlgorithmSet set = SetOf({TAlgorithm::MD5, TAlgorithm::SHA1, TAlgorithm::SHA256});
    std::FILE* stream = std::fopen(pipe.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    TAlgorithmMap<std::string> digests;
    // The stream cannot be rewound, so all three digests must come from this single pass.
    EXPECT_NO_THROW(digests = DigestsOfStream(set, stream, {}, true));
    std::fclose(stream);
    writer.join();
    ExpectDigestsOf(bytes, set, digests, {});
}
#endif

} // namespace
