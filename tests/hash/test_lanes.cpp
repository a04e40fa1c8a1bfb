// The multi-buffer engine against the single-stream classes: every lane of every path, messages
// of lengths that end a lane's message at different blocks and in the padding's corner cases,
// idle lanes, and lanes refilled while the others are mid-message.

#include "HashTestSupport.h"
#include "hash/CpuFeatures.h"
#include "hash/DigHash.h"
#include "hash/LaneHasher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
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

TEST(Lanes, EveryLaneOfEveryPathMatchesTheSingleStreamDigest) {
    for (const TAlgorithmRow& row : Algorithms)
        for (const TLanePath& path : LaneCompressions(row.Algorithm)->Paths()) {
            const std::size_t lanes = static_cast<std::size_t>(path.Lanes);
            // Each edge length in every lane: the list is rotated one lane per pass.
            for (std::size_t shift = 0; shift < lanes; ++shift) {
                std::vector<std::size_t> lengths = EdgeLengths;
                std::rotate(lengths.begin(), lengths.begin() + shift % lengths.size(),
                            lengths.end());
                ExpectLanesMatchSingleStream(row, path, lengths, 11 + shift);
            }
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
