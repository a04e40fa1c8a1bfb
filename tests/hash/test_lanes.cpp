// The multi-buffer engine against the single-stream classes: every lane of every path, messages
// of lengths that end a lane's message at different blocks and in the padding's corner cases,
// idle lanes, and lanes refilled while the others are mid-message. BLAKE2b's lanes the same way,
// at several digest lengths, and against b2sum.

#include "HashTestSupport.h"
#include "hash/BLAKE2b.h"
#include "hash/CpuFeatures.h"
#include "hash/DigHash.h"
#include "hash/LaneHasher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

struct TAlgorithmRow {
    const char* Name;
    TCompressAlgorithm Algorithm;
    const TDigHashClass* Class;
};

const TAlgorithmRow Algorithms[] = {{"MD5", TCompressAlgorithm::MD5, &THash_MD5::Class()},
                                    {"SHA1", TCompressAlgorithm::SHA1, &THash_SHA1::Class()},
                                    {"SHA256", TCompressAlgorithm::SHA256, &THash_SHA256::Class()}};

// Messages cut from one random pool at odd offsets, so lanes read unaligned and from anywhere.
class TPoolFeed : public TLaneFeed {
public:
    TPoolFeed(const std::vector<std::size_t>& lengths, uint32_t seed) : FLengths(lengths) {
        std::mt19937 random(seed);
        std::size_t total = 0;
        for (std::size_t length : lengths)
            total += length + 7;
        FPool.resize(total + 1);
        for (uint8_t& b : FPool)
            b = static_cast<uint8_t>(random());
        std::size_t at = 1;
        for (std::size_t length : lengths) {
            FOffsets.push_back(at);
            at += length + random() % 7;
        }
    }

    bool Next(TLaneMessage& message) override {
        if (FTaken == FLengths.size())
            return false;
        message = {FPool.data() + FOffsets[FTaken], FLengths[FTaken], FTaken};
        ++FTaken;
        return true;
    }
    void Done(std::size_t tag, const uint8_t* digest, std::size_t length) override {
        EXPECT_FALSE(Digests.contains(tag)) << "message " << tag << " finished twice";
        Digests[tag] = Hex(digest, length);
    }

    std::string Expected(const TDigHashClass& hashClass, std::size_t tag) const {
        return HashBuffer(hashClass, FPool.data() + FOffsets[tag],
                          static_cast<int32_t>(FLengths[tag]), &TFormat_HEX::Class());
    }
    // BLAKE2b's single-stream engine, in one run.
    std::string ExpectedBlake2b(int bits, std::size_t tag) const {
        const std::unique_ptr<TDigestEngine> engine = NewBLAKE2b(bits);
        engine->Feed(FPool.data() + FOffsets[tag], FLengths[tag]);
        std::vector<uint8_t> digest(static_cast<std::size_t>(bits / 8));
        engine->Finish(digest.data());
        return Hex(digest.data(), digest.size());
    }
    const uint8_t* Message(std::size_t tag) const { return FPool.data() + FOffsets[tag]; }

    std::map<std::size_t, std::string> Digests;

private:
    std::vector<std::size_t> FLengths;
    std::vector<std::size_t> FOffsets;
    std::vector<uint8_t> FPool;
    std::size_t FTaken = 0;
};

void ExpectLanesMatchSingleStream(const TAlgorithmRow& row, const TLanePath& path,
                                  const std::vector<std::size_t>& lengths, uint32_t seed) {
    TPoolFeed feed(lengths, seed);
    TLaneHasher hasher(row.Algorithm, path);
    hasher.Run(feed);
    ASSERT_EQ(feed.Digests.size(), lengths.size()) << row.Name << "/" << path.Name;
    for (std::size_t tag = 0; tag < lengths.size(); ++tag)
        EXPECT_EQ(feed.Digests[tag], feed.Expected(*row.Class, tag))
            << row.Name << "/" << path.Name << ", message " << tag << " of " << lengths.size()
            << " (" << lengths[tag] << " bytes)";
}

// Lengths around every place where the padding changes: an empty message, the last length
// whose padding fits one block (55), the first that needs two (56), whole blocks and their
// neighbours; then longer ones that keep some lanes busy while others are refilled.
const std::vector<std::size_t> EdgeLengths = {0,   1,   55,  56,  57,  63,  64,  65,   119,
                                              120, 121, 127, 128, 129, 191, 192, 1000, 4096};

std::vector<std::size_t> RandomLengths(std::size_t count, std::size_t longest, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::size_t> lengths(count);
    for (std::size_t& length : lengths)
        length = random() % (longest + 1);
    return lengths;
}

// The lengths started `shift` places on, so that across the shifts each lands in each lane.
std::vector<std::size_t> Rotated(std::vector<std::size_t> lengths, std::size_t shift) {
    std::rotate(lengths.begin(),
                lengths.begin() + static_cast<std::ptrdiff_t>(shift % lengths.size()),
                lengths.end());
    return lengths;
}

void ExpectBlake2bLanesMatchSingleStream(const TBlake2bLanePath& path, int bits,
                                         const std::vector<std::size_t>& lengths, uint32_t seed) {
    TPoolFeed feed(lengths, seed);
    TBlake2bLaneHasher hasher(bits, path);
    hasher.Run(feed);
    ASSERT_EQ(feed.Digests.size(), lengths.size()) << path.Name << ", " << bits << " bits";
    for (std::size_t tag = 0; tag < lengths.size(); ++tag)
        EXPECT_EQ(feed.Digests[tag], feed.ExpectedBlake2b(bits, tag))
            << "BLAKE2b-" << bits << "/" << path.Name << ", message " << tag << " of "
            << lengths.size() << " (" << lengths[tag] << " bytes)";
}

// BLAKE2b has no padding: an empty message is one zero block, a message of whole blocks ends
// with its last one, and the counter of the last block is the whole length.
const std::vector<std::size_t> Blake2bEdgeLengths = {0,   1,   127, 128, 129,  255, 256,
                                                     257, 383, 384, 385, 1000, 4096};
// The digest length is in the parameter block: the shortest, a middle one and the default.
constexpr int Blake2bBits[] = {8, 256, 512};

TEST(Lanes, EveryLaneOfEveryPathMatchesTheSingleStreamDigest) {
    for (const TAlgorithmRow& row : Algorithms)
        for (const TLanePath& path : LaneCompressions(row.Algorithm)->Paths()) {
            const std::size_t lanes = static_cast<std::size_t>(path.Lanes);
            // Each edge length in every lane: the list is rotated one lane per pass.
            for (std::size_t shift = 0; shift < lanes; ++shift)
                ExpectLanesMatchSingleStream(row, path, Rotated(EdgeLengths, shift), 11 + shift);
            // Many more messages than lanes, of random lengths: lanes end at different blocks
            // and are refilled while the others are mid-message.
            ExpectLanesMatchSingleStream(row, path, RandomLengths(7 * lanes + 3, 3000, 5), 5);
        }
}

TEST(Lanes, FewerMessagesThanLanesLeaveTheOthersIdle) {
    for (const TAlgorithmRow& row : Algorithms)
        for (const TLanePath& path : LaneCompressions(row.Algorithm)->Paths())
            for (const std::size_t count : {0, 1, 2, path.Lanes - 1})
                ExpectLanesMatchSingleStream(row, path, RandomLengths(count, 700, 9), 9);
}

TEST(Lanes, OneLongMessageAmongManyShortOnes) {
    for (const TAlgorithmRow& row : Algorithms)
        for (const TLanePath& path : LaneCompressions(row.Algorithm)->Paths()) {
            std::vector<std::size_t> lengths = RandomLengths(5 * path.Lanes, 200, 3);
            lengths[1] = 100000;
            ExpectLanesMatchSingleStream(row, path, lengths, 3);
        }
}

TEST(Blake2bLanes, EveryLaneOfEveryPathMatchesTheSingleStreamDigest) {
    for (const TBlake2bLanePath& path : Blake2bLaneCompressions().Paths())
        for (const int bits : Blake2bBits) {
            const std::size_t lanes = static_cast<std::size_t>(path.Lanes);
            for (std::size_t shift = 0; shift < lanes; ++shift)
                ExpectBlake2bLanesMatchSingleStream(path, bits, Rotated(Blake2bEdgeLengths, shift),
                                                    11 + shift);
            ExpectBlake2bLanesMatchSingleStream(path, bits, RandomLengths(7 * lanes + 3, 3000, 5),
                                                5);
        }
}

TEST(Blake2bLanes, IdleLanesAndOneLongMessageAmongShortOnes) {
    for (const TBlake2bLanePath& path : Blake2bLaneCompressions().Paths()) {
        for (const std::size_t count : {0, 1, 2, path.Lanes - 1})
            ExpectBlake2bLanesMatchSingleStream(path, 512, RandomLengths(count, 700, 9), 9);
        std::vector<std::size_t> lengths = RandomLengths(5 * path.Lanes, 300, 3);
        lengths[1] = 100000;
        ExpectBlake2bLanesMatchSingleStream(path, 256, lengths, 3);
    }
}

TEST(Blake2bLanes, AHasherOfTheWrongLengthIsRefused) {
    const TBlake2bLanePath& path = Blake2bLaneCompressions().Paths().back();
    for (const int bits : {0, 7, 513, 520})
        EXPECT_THROW(TBlake2bLaneHasher(bits, path), EDigException) << bits;
}

#ifndef _WIN32
// b2sum, the tool whose lists users check: its digests of a mix of files, at every length in the
// table, from every lane path.
TEST(Blake2bLanes, EveryPathAgreesWithB2sum) {
    if (!PeerInstalled("b2sum"))
        GTEST_SKIP() << "b2sum is not installed";
    const std::vector<std::size_t> lengths = {129, 0, 4096, 128, 1, 257, 127, 256, 255, 70000};
    TPoolFeed pool(lengths, 17);
    const auto folder =
        std::filesystem::temp_directory_path() / ("corvanth-b2lanes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::string names;
    for (std::size_t tag = 0; tag < lengths.size(); ++tag) {
        const auto file = folder / std::to_string(tag);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(pool.Message(tag)),
                   static_cast<std::streamsize>(lengths[tag]));
        names += " " + file.string();
    }
    for (const int bits : Blake2bBits) {
        std::vector<std::string> expected;
        if (std::FILE* peer =
                popen(("b2sum -l " + std::to_string(bits) + names + " 2>/dev/null").c_str(), "r")) {
            char line[4096];
            while (std::fgets(line, sizeof line, peer) != nullptr) {
                std::string digest(line, std::strcspn(line, " "));
                std::transform(digest.begin(), digest.end(), digest.begin(),
                               [](char c) { return static_cast<char>(std::toupper(c)); });
                expected.push_back(digest);
            }
            pclose(peer);
        }
        ASSERT_EQ(expected.size(), lengths.size()) << bits << " bits";
        for (const TBlake2bLanePath& path : Blake2bLaneCompressions().Paths()) {
            TPoolFeed feed(lengths, 17);
            TBlake2bLaneHasher(bits, path).Run(feed);
            for (std::size_t tag = 0; tag < lengths.size(); ++tag)
                EXPECT_EQ(feed.Digests[tag], expected[tag])
                    << path.Name << ", " << bits << " bits, " << lengths[tag] << " bytes";
        }
    }
    std::filesystem::remove_all(folder);
}
#endif

// Each vector tier by name, so a run on a CPU without it says so instead of passing silently;
// the portable path then stands in for it and is checked above.
class LaneTier : public testing::TestWithParam<const char*> {};

TEST_P(LaneTier, IsCheckedOrReportedMissing) {
    const std::string tier = GetParam();
    for (const TAlgorithmRow& row : Algorithms) {
        const std::span<const TLanePath> paths = LaneCompressions(row.Algorithm)->Paths();
        ASSERT_FALSE(paths.empty());
        EXPECT_EQ(paths.back().Name, "portable");
        const auto found = std::find_if(paths.begin(), paths.end(),
                                        [&](const TLanePath& p) { return p.Name == tier; });
        if (found == paths.end())
            GTEST_SKIP() << "this CPU (or CORVANTH_PORTABLE) has no " << tier
                         << " lanes; the portable lanes stand in";
        ExpectLanesMatchSingleStream(row, *found, RandomLengths(40, 2000, 21), 21);
    }
    const std::span<const TBlake2bLanePath> paths = Blake2bLaneCompressions().Paths();
    EXPECT_EQ(paths.back().Name, "portable");
    const auto found = std::find_if(paths.begin(), paths.end(),
                                    [&](const TBlake2bLanePath& p) { return p.Name == tier; });
    ASSERT_NE(found, paths.end()) << "the BLAKE2b lanes lack the " << tier << " tier";
    ExpectBlake2bLanesMatchSingleStream(*found, 512, RandomLengths(40, 2000, 21), 21);
}

INSTANTIATE_TEST_SUITE_P(X86, LaneTier, testing::Values("avx512", "avx2"));

TEST(Lanes, PortableRunsUseThePortableLanes) {
    if (!PortableRequested(std::getenv("CORVANTH_PORTABLE")))
        GTEST_SKIP() << "fast paths enabled in this run";
    for (const TAlgorithmRow& row : Algorithms) {
        ASSERT_EQ(LaneCompressions(row.Algorithm)->Paths().size(), 1u);
        const TLanePath* preferred = PreferredLanePath(row.Algorithm);
        if (preferred != nullptr) {
            EXPECT_EQ(preferred->Name, "portable");
        }
    }
    EXPECT_TRUE(LaneCompressions(TCompressAlgorithm::SHA512) == nullptr);
    // BLAKE2b's portable lanes are no faster than its single stream, so they serve no files.
    ASSERT_EQ(Blake2bLaneCompressions().Paths().size(), 1u);
    EXPECT_TRUE(PreferredBlake2bLanePath() == nullptr);
}

TEST(Lanes, FillCountsBlocksThatCarriedAMessage) {
    const TLanePath& path = LaneCompressions(TCompressAlgorithm::MD5)->Paths().front();
    const std::size_t lanes = static_cast<std::size_t>(path.Lanes);
    TLaneHasher hasher(TCompressAlgorithm::MD5, path);
    // Equal lengths fill every lane to the end: 10 body blocks and 1 tail block each.
    TPoolFeed full(std::vector<std::size_t>(lanes, 640), 1);
    hasher.Run(full);
    EXPECT_EQ(hasher.Fill().Used, 11 * lanes);
    EXPECT_EQ(hasher.Fill().Computed, 11 * lanes);
    // A single message leaves every other lane idle.
    TPoolFeed single({640}, 1);
    hasher.Run(single);
    EXPECT_EQ(hasher.Fill().Used, 11 * lanes + 11);
    EXPECT_EQ(hasher.Fill().Computed, 22 * lanes);
}

TEST(Blake2bLanes, TheLastBlockIsTheMessagesOwn) {
    const TBlake2bLanePath& path = Blake2bLaneCompressions().Paths().front();
    const std::size_t lanes = static_cast<std::size_t>(path.Lanes);
    // 640 bytes are five blocks, the fifth the last: no block of padding after it. An empty
    // message is one block.
    TBlake2bLaneHasher hasher(512, path);
    TPoolFeed full(std::vector<std::size_t>(lanes, 640), 1);
    hasher.Run(full);
    EXPECT_EQ(hasher.Fill().Used, 5 * lanes);
    EXPECT_EQ(hasher.Fill().Computed, 5 * lanes);
    TPoolFeed empty(std::vector<std::size_t>(lanes, 0), 1);
    hasher.Run(empty);
    EXPECT_EQ(hasher.Fill().Used, 6 * lanes);
}

// A feed that fails on its third digest.
class TFailingFeed : public TPoolFeed {
public:
    using TPoolFeed::TPoolFeed;
    void Done(std::size_t tag, const uint8_t* digest, std::size_t length) override {
        if (++FCalls == 3)
            throw std::runtime_error("sink failed");
        TPoolFeed::Done(tag, digest, length);
    }

private:
    int FCalls = 0;
};

TEST(Lanes, AFeedErrorLeavesRunAndTheHasherRunsAgain) {
    const TAlgorithmRow& row = Algorithms[0];
    const TLanePath& path = LaneCompressions(row.Algorithm)->Paths().front();
    TLaneHasher hasher(row.Algorithm, path);
    TFailingFeed failing(RandomLengths(30, 500, 4), 4);
    EXPECT_THROW(hasher.Run(failing), std::runtime_error);
    const std::vector<std::size_t> lengths = RandomLengths(30, 500, 8);
    TPoolFeed feed(lengths, 8);
    hasher.Run(feed);
    ASSERT_EQ(feed.Digests.size(), lengths.size());
    for (std::size_t tag = 0; tag < lengths.size(); ++tag)
        EXPECT_EQ(feed.Digests[tag], feed.Expected(*row.Class, tag));
}

} // namespace
