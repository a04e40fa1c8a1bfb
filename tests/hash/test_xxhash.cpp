// xxHash's four digests, XXH3 and XXH128 through every kernel this CPU can run: published-tool
// answers, the portable kernel and xxhsum as referees, in random runs.

#include "HashTestSupport.h"
#include "hash/XXHashDigest.h"
#include "hash/XXHashKernels.h"

#include <gtest/gtest.h>

namespace {

// Pairs each digest with the factory that builds it, the width it is built at and the option that
// makes xxhsum print the same digest.
struct TAlgorithm {
    const char* Name;
    TDigestFactory Factory;
    int Bits;
    const char* PeerOption; // xxhsum's
};

// The order here is the column order of TKnown::Digests, so KnownAnswers indexes its digests by
// position in this array.
constexpr TAlgorithm Algorithms[] = {{"XXH32", NewXXH32, 32, "-H0"},
                                     {"XXH64", NewXXH64, 64, "-H1"},
                                     {"XXH3", NewXXH3, 64, "-H3"},
                                     {"XXH128", NewXXH128, 128, "-H2"}};

// Hands DigestInRuns a digest from the algorithm's factory at its own width, along with the
// digest's size in bytes (Bits / 8, so 16 for XXH128), the shared generator and the run limit.
std::string Digest(const TAlgorithm& algorithm, const std::string& data, std::mt19937& random,
                   std::size_t maxRun) {
    return DigestInRuns(*algorithm.Factory(algorithm.Bits), data, algorithm.Bits / 8, random,
                        maxRun);
}

// The input 0, 1, ..., 250, 0, 1, ... of the given length and what xxhsum 0.8.1 prints for it:
// across XXH3's short, middle and long forms, its stripes and its blocks.
struct TKnown {
    std::size_t Length;
    // One hex string per entry of Algorithms, in that order: XXH32, XXH64, XXH3, XXH128.
    const char* Digests[4];
};

constexpr TKnown KnownAnswers[] = {
    {0, {"02cc5d05", "ef46db3751d8e999", "2d06800538d394c2", "99aa06d3014798d86001c324468d497f"}},
    {1, {"cf65b03e", "e934a84adb052768", "c44bdff4074eecdb", "a6cd5e9392000f6ac44bdff4074eecdb"}},
    {3, {"663e9a55", "e5c7bb4533bc65dd", "5f4299fc161c9cbb", "e3b55f57945a17cf5f4299fc161c9cbb"}},
    {4, {"80691e66", "ffced8604453cc1e", "60dab036a58211f2", "eb70bf5fc779e9e6a6111d53e80a3db5"}},
    {8, {"a3ad90b9", "884a173614b81b8d", "3a1c2d7c85af88f8", "e1e4432a62217fe4cfd50c61c8bb98c1"}},
    {9, {"3f5eb53f", "67d85784a7c78c5b", "e9612598145bb9dc", "16c769d83e4aebce907931979dca3746"}},
    {16, {"b72837f4", "44b6ef2fb84169f7", "8355e3a6f61770db", "72950631827607e2842812cc870dcae2"}},
    {17, {"7c77adc2", "5603e60c527599b6", "9ef341a99de37328", "685bc458b37d057fc06e233df7729217"}},
    {128, {"6d6194b7", "7a7fe14647b9ab92", "85c6174c7ff4c46b", "14792fc3af88dc6c05321a0b64d67b41"}},
    {129, {"6572cb97", "0ba25dfd6e891fcf", "ec7642b431ba3e5a", "dd5e74ac6b45f54ebc30b63382b09a3b"}},
    {240, {"1fd0fbb0", "012947f0da6a27b1", "375a384d957fe865", "65b5be86da5540e7c92b68e16f83bbb6"}},
    {241, {"5b9a61e5", "8d643f23bf2808e1", "02e8cd95421c6d02", "1da1cb61bcb8a2a102e8cd95421c6d02"}},
    {1024,
     {"69dd7c7e", "138e26c65048ce29", "e5d78bafa45b2aa5", "d0ac1f7b93bf57b9e5d78bafa45b2aa5"}},
    {100000,
     {"875d1b04", "4cf75ee72cd8f4cc", "42c23aeead96750d", "54182c58bbb1337c42c23aeead96750d"}},
};

// Lists the dispatcher's kernel names, which become the test parameters, one instantiation per
// path.
std::vector<std::string> PathNames() {
    std::vector<std::string> names;
    for (const auto& path : XXH3Dispatch().Paths())
        names.emplace_back(path.Name);
    return names;
}

class XXH3Path : public testing::TestWithParam<std::string> {
protected:
    // Installs an override for the path whose name matches the parameter. FUse keeps it alive for
    // the whole test; if no name matches, FUse stays null.
    void SetUp() override {
        for (const auto& path : XXH3Dispatch().Paths())
            if (path.Name == GetParam())
                FUse = std::make_unique<TXXH3Dispatch::TOverride>(XXH3Dispatch(), path.Run);
    }
    std::unique_ptr<TXXH3Dispatch::TOverride> FUse;
};

// Run limits each input is digested under, so the same bytes arrive in differently sized pieces.
constexpr std::size_t MaxRuns[] = {0, 1, 63, 300, 5000};

TEST_P(XXH3Path, GivesThePeersAnswers) {
    // A fixed seed keeps the run splits reproducible from one execution to the next.
    std::mt19937 random(1);
    for (const TKnown& known : KnownAnswers) {
        std::string input(known.Length, '\0');
        for (std::size_t i = 0; i < input.size(); ++i)
            input[i] = static_cast<char>(i % 251);
        // Every digest is checked against every run limit, with the generator shared across all of
        // them.
        for (std::size_t a = 0; a < std::size(Algorithms); ++a)
            for (std::size_t maxRun : MaxRuns)
                EXPECT_EQ(Digest(Algorithms[a], input, random, maxRun), known.Digests[a])
                    << Algorithms[a].Name << " of " << known.Length << " in runs of " << maxRun;
    }
}

// Around XXH3's short forms, its 256-byte input buffer, its 1024-byte blocks and a long tail.
constexpr std::size_t BoundaryLengths[] = {0,
                                           1,
                                           16,
                                           17,
                                           128,
                                           129,
                                           240,
                                           241,
                                           255,
                                           256,
                                           257,
                                           1023,
                                           1024,
                                           1025,
                                           4095,
                                           4096,
                                           4097,
                                           65536 + 13,
                                           (1 << 20) + 977};

TEST_P(XXH3Path, AgreesWithPortableAndPeerInRandomRuns) {
#ifndef _WIN32
    // Without xxhsum on the path, only the portable kernel referees.
    const bool peer = PeerInstalled("xxhsum");
#endif
    std::mt19937 random(2);
    for (std::size_t length : BoundaryLengths) {
        // Seeding with the length gives each length its own reproducible bytes.
        const std::string data = RandomBytes(length, static_cast<unsigned>(length));
#ifndef _WIN32
        // The process id in the name keeps concurrent test processes from sharing the file; each
        // length overwrites it.
        const auto file =
            std::filesystem::temp_directory_path() / ("corvanth-xxh-" + std::to_string(::getpid()));
        if (peer)
            std::ofstream(file, std::ios::binary) << data;
#endif
        for (const TAlgorithm& algorithm : Algorithms) {
            SCOPED_TRACE(std::string(algorithm.Name) + " of " + std::to_string(length));
            std::string expected;
            {
                // The braces end this override before the peer and run comparisons below. The
                // expected value therefore comes from the last path, which TheLastPathIsPortable
                // checks is named "portable".
                TXXH3Dispatch::TOverride portable(XXH3Dispatch(),
                                                  XXH3Dispatch().Paths().back().Run);
                expected = Digest(algorithm, data, random, 0);
            }
#ifndef _WIN32
            if (peer) {
                // xxhsum writes "DIGEST  NAME", or "XXH3 (NAME) = DIGEST" for XXH3.
                std::string line =
                    PeerLine(std::string("xxhsum ") + algorithm.PeerOption + " " + file.string());
                // For the XXH3 form, everything up to and including ") = " (4 characters) is
                // dropped. For the other form the search fails and the line is left whole; in both
                // cases the digest is the text before the first space.
                if (const std::size_t tag = line.find(") = "); tag != std::string::npos)
                    line = line.substr(tag + 4);
                EXPECT_EQ(line.substr(0, line.find(' ')), expected);
            }
#endif
            for (std::size_t maxRun : MaxRuns)
                EXPECT_EQ(Digest(algorithm, data, random, maxRun), expected) << maxRun;
        }
#ifndef _WIN32
        // The file is removed after each length whether or not it was written.
        std::filesystem::remove(file);
#endif
    }
}

// Each test's name ends in the kernel path's name.
INSTANTIATE_TEST_SUITE_P(Kernels, XXH3Path, testing::ValuesIn(PathNames()),
                         [](const auto& info) { return info.param; });

TEST(XXHash, TheLastPathIsPortable) {
    EXPECT_EQ(XXH3Dispatch().Paths().back().Name, "portable");
}

// Widths of 0, 8 and twice the algorithm's own (64 for XXH32, 256 for XXH128) must each throw
// EDigException.
TEST(XXHash, RefusesOtherLengths) {
    for (const TAlgorithm& algorithm : Algorithms)
        for (int bits : {0, 8, algorithm.Bits * 2})
            EXPECT_THROW(algorithm.Factory(bits), EDigException) << algorithm.Name << bits;
}

} // namespace
