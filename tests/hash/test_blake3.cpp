// BLAKE3 through every kernel this CPU can run: the official vectors, the portable kernel and
// b3sum as referees, in random runs across chunk, subtree and threading boundaries.

#include "BLAKE3Vectors.h"
#include "HashTestSupport.h"
#include "hash/Algorithm.h"
#include "hash/BLAKE3Digest.h"
#include "hash/BLAKE3Kernels.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

struct TOfficialCase {
    std::size_t Length;
    std::string Hash; // 131 bytes of extended output
};

// The cases' input_len and hash fields; the file's layout is simple enough to scan for them.
std::vector<TOfficialCase> OfficialCases() {
    const std::string json = BLAKE3VectorsJSON;
    std::vector<TOfficialCase> cases;
    for (std::size_t at = json.find("\"input_len\""); at != std::string::npos;
         at = json.find("\"input_len\"", at + 1)) {
        const std::size_t digits = json.find_first_of("0123456789", at);
        const std::size_t hash = json.find('"', json.find(':', json.find("\"hash\"", at)));
        cases.push_back({std::stoul(json.substr(digits)),
                         json.substr(hash + 1, json.find('"', hash + 1) - hash - 1)});
    }
    return cases;
}

// The vectors' input: 0, 1, ..., 250, 0, 1, ...
std::string Pattern(std::size_t length) {
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

std::string BLAKE3Hex(const std::string& data, int bits, std::mt19937& random, std::size_t maxRun) {
    return DigestInRuns(*NewBLAKE3(bits), data, bits / 8, random, maxRun);
}

std::vector<std::string> PathNames() {
    std::vector<std::string> names;
    for (const auto& path : BLAKE3Dispatch().Paths())
        names.emplace_back(path.Name);
    return names;
}

class BLAKE3Path : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        for (const auto& path : BLAKE3Dispatch().Paths())
            if (path.Name == GetParam())
                FUse = std::make_unique<TBLAKE3Dispatch::TOverride>(BLAKE3Dispatch(), path.Run);
    }
    std::unique_ptr<TBLAKE3Dispatch::TOverride> FUse;
};

// Whole, in small runs, in runs across chunks, and in runs long enough for the threads.
constexpr std::size_t MaxRuns[] = {0, 1, 100, 3000, 1 << 20};

TEST_P(BLAKE3Path, MatchesTheOfficialVectors) {
    const std::vector<TOfficialCase> cases = OfficialCases();
    ASSERT_EQ(cases.size(), 35u);
    std::mt19937 random(1);
    for (const TOfficialCase& c : cases) {
        SCOPED_TRACE(c.Length);
        const std::string input = Pattern(c.Length);
        ASSERT_EQ(c.Hash.size(), 262u);
        for (std::size_t maxRun : MaxRuns) {
            EXPECT_EQ(BLAKE3Hex(input, 131 * 8, random, maxRun), c.Hash) << maxRun;
            EXPECT_EQ(BLAKE3Hex(input, 256, random, maxRun), c.Hash.substr(0, 64)) << maxRun;
        }
    }
}

// Around one chunk, a full set of lanes, a subtree that is not a power of two, the threading
// threshold and several threaded subtrees with an odd tail.
constexpr std::size_t BoundaryLengths[] = {0,
                                           1,
                                           64,
                                           65,
                                           1023,
                                           1024,
                                           1025,
                                           2049,
                                           16 * 1024,
                                           16 * 1024 + 1,
                                           31 * 1024 + 7,
                                           BLAKE3ParallelFeed - 1,
                                           BLAKE3ParallelFeed,
                                           BLAKE3ParallelFeed + 1,
                                           BLAKE3ParallelFeed + 1024,
                                           BLAKE3PreferredFeed,
                                           2 * BLAKE3PreferredFeed + 3 * 1024 + 5};

TEST_P(BLAKE3Path, AgreesWithPortableAndPeerInRandomRuns) {
#ifndef _WIN32
    const bool peer = PeerInstalled("b3sum");
#endif
    std::mt19937 random(2);
    for (std::size_t length : BoundaryLengths) {
        SCOPED_TRACE(length);
        const std::string data = RandomBytes(length, static_cast<unsigned>(length));
        std::string expected;
        {
            TBLAKE3Dispatch::TOverride portable(BLAKE3Dispatch(),
                                                BLAKE3Dispatch().Paths().back().Run);
            expected = BLAKE3Hex(data, 256, random, 1000);
        }
#ifndef _WIN32
        if (peer) {
            const auto file = std::filesystem::temp_directory_path() /
                              ("corvanth-blake3-" + std::to_string(::getpid()));
            std::ofstream(file, std::ios::binary) << data;
            EXPECT_EQ(PeerLine("b3sum --no-names " + file.string()), expected);
            std::filesystem::remove(file);
        }
#endif
        for (std::size_t maxRun : MaxRuns)
            EXPECT_EQ(BLAKE3Hex(data, 256, random, maxRun), expected) << maxRun;
        // A few bytes first leave every later subtree out of line with the chunk grid's powers.
        auto engine = NewBLAKE3(256);
        const std::size_t head = std::min<std::size_t>(length, 1 + random() % 3000);
        engine->Feed(reinterpret_cast<const uint8_t*>(data.data()), head);
        EXPECT_EQ(DigestInRuns(*engine, data.substr(head), 32, random, 0), expected);
    }
}

// Hands out the bytes of data from `from` on, as a file would, from any thread.
TDigestEngine::TPartReader ReaderOf(const std::string& data, std::size_t from) {
    return [&data, from](uint64_t offset, uint8_t* buffer, std::size_t count) {
        std::memcpy(buffer, data.data() + from + offset, count);
    };
}

// Parts read and hashed on the pool's threads, before or after whole parts fed, with a tail or
// none, give the digest of one Feed on the portable kernel, extended output included.
TEST_P(BLAKE3Path, PartsReadOnThePoolAgreeWithPortableFeed) {
    const std::size_t part = BLAKE3ReadPart;
    struct TCase {
        std::size_t Fed, Read, Total;
    };
    const TCase cases[] = {{0, part, part + 1},
                           {0, 2 * part, 2 * part},
                           {0, 8 * part, 9 * part + 77},
                           {part, 3 * part, 5 * part},
                           {2 * part, 7 * part, 9 * part + 1024},
                           {0, 5 * part, 5 * part + 3000}};
    const std::string data = RandomBytes(10 * part, 5);
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Fed << " fed, " << c.Read << " read, " << c.Total);
        const std::string input = data.substr(0, c.Total);
        for (const int bits : {256, 131 * 8}) {
            std::string expected;
            {
                TBLAKE3Dispatch::TOverride portable(BLAKE3Dispatch(),
                                                    BLAKE3Dispatch().Paths().back().Run);
                std::mt19937 random(6);
                expected = BLAKE3Hex(input, bits, random, 0);
            }
            auto engine = NewBLAKE3(bits);
            ASSERT_EQ(engine->ReadPart(), part);
            engine->Feed(reinterpret_cast<const uint8_t*>(input.data()), c.Fed);
            engine->FeedReads(c.Read, ReaderOf(input, c.Fed));
            std::mt19937 random(7);
            EXPECT_EQ(DigestInRuns(*engine, input.substr(c.Fed + c.Read), bits / 8, random, 5000),
                      expected)
                << bits;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, BLAKE3Path, testing::ValuesIn(PathNames()),
                         [](const auto& info) { return info.param; });

TEST(BLAKE3, TheLastPathIsPortable) {
    EXPECT_EQ(BLAKE3Dispatch().Paths().back().Name, "portable");
}

// Every length is a prefix of the longest output, and b3sum's -l (in bytes) agrees.
TEST(BLAKE3, ExtendedOutputOfEveryLength) {
    std::mt19937 random(3);
    const std::string data = RandomBytes(5000, 3);
    const std::string longest = BLAKE3Hex(data, BLAKE3MaxBits, random, 0);
    ASSERT_EQ(longest.size(), BLAKE3MaxBits / 4u);
    for (int bits : {8, 16, 248, 256, 264, 504, 512, 520, 1024, 4096, 8184})
        EXPECT_EQ(BLAKE3Hex(data, bits, random, 700), longest.substr(0, bits / 4)) << bits;
#ifndef _WIN32
    if (!PeerInstalled("b3sum"))
        GTEST_SKIP() << "b3sum is not installed";
    const auto file = std::filesystem::temp_directory_path() /
                      ("corvanth-blake3-xof-" + std::to_string(::getpid()));
    std::ofstream(file, std::ios::binary) << data;
    for (int bytes : {1, 33, 1024})
        EXPECT_EQ(PeerLine("b3sum --no-names -l " + std::to_string(bytes) + " " + file.string()),
                  longest.substr(0, 2 * bytes));
    std::filesystem::remove(file);
#endif
}

TEST(BLAKE3, RefusesLengthsThatAreNotWholeBytesInRange) {
    for (int bits : {0, -8, 7, 12, BLAKE3MaxBits + 8})
        EXPECT_THROW(NewBLAKE3(bits), EDigException) << bits;
}

// Parts only where the tree has whole subtrees of their size, from engines that read by
// themselves; a reader's failure reaches the caller, after the parts under way.
TEST(BLAKE3, FeedReadsRefusesWhatIsNotWholePartsAndPassesOnFailures) {
    const std::size_t part = BLAKE3ReadPart;
    const std::string data = RandomBytes(8 * part + 1, 7);
    const uint8_t byte = 0;
    {
        auto engine = NewBLAKE3(256);
        engine->Feed(&byte, 1);
        EXPECT_THROW(engine->FeedReads(part, ReaderOf(data, 0)), EDigException);
    }
    for (const std::size_t length : {part / 2, part + 1024}) {
        auto engine = NewBLAKE3(256);
        EXPECT_THROW(engine->FeedReads(length, ReaderOf(data, 0)), EDigException) << length;
    }
    auto sha256 = InfoOf(TAlgorithm::SHA256).Create(0);
    EXPECT_EQ(sha256->ReadPart(), 0u);
    EXPECT_THROW(sha256->FeedReads(part, ReaderOf(data, 0)), EDigException);

    std::atomic<int> reads{0};
    auto engine = NewBLAKE3(256);
    try {
        engine->FeedReads(8 * part, [&](uint64_t offset, uint8_t* buffer, std::size_t count) {
            ++reads;
            if (offset == 3 * part)
                throw std::runtime_error("read failed");
            std::memcpy(buffer, data.data() + offset, count);
        });
        ADD_FAILURE() << "a failed read was not passed on";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "read failed");
    }
    EXPECT_GE(reads.load(), 1);
}

// Engines on several threads share the pool: each gets its own digest, none waits forever.
TEST(BLAKE3, EnginesOnSeveralThreadsShareThePool) {
    const std::string data = RandomBytes(3 * BLAKE3PreferredFeed + 12345, 4);
    std::mt19937 random(4);
    const std::string expected = BLAKE3Hex(data, 256, random, 1000);
    std::vector<std::string> results(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < results.size(); ++t)
        threads.emplace_back([&, t] {
            std::mt19937 own(static_cast<unsigned>(t));
            results[t] = BLAKE3Hex(data, 256, own, BLAKE3PreferredFeed);
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const std::string& result : results)
        EXPECT_EQ(result, expected);
}

} // namespace
