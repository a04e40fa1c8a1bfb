// Files through the lanes: each outcome is what DigestOfFile gives for the same file, digest or
// error, whether the file shares the lanes or is too large to.

#include "filehash/FileLanes.h"
#include "HashTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

class FileLanes : public TTempFolderTest {};

std::string Described(const std::exception& error) {
    std::string text = typeid(error).name();
    text += ": ";
    text += error.what();
    return text;
}

// DigestOfFile's digest, or its error's type and text.
std::string SingleStream(TAlgorithm algorithm, const std::filesystem::path& path, int bits = 0) {
    try {
        return DigestOfFileWithPlan(algorithm, path, nullptr, nullptr, ReadPlanFor(algorithm),
                                    bits);
    } catch (const std::exception& error) {
        return Described(error);
    }
}

std::string InLanes(const TFileLanes::TOutcome& outcome) {
    if (!outcome.Error)
        return outcome.Digest;
    try {
        std::rethrow_exception(outcome.Error);
    } catch (const std::exception& error) {
        return Described(error);
    }
}

TEST_F(FileLanes, EveryFileGetsWhatDigestOfFileGives) {
    std::mt19937 random(31);
    std::vector<std::filesystem::path> files;
    // Around MD5's and SHA's padding corners, and BLAKE2b's whole blocks.
    const std::size_t lengths[] = {0,
                                   128,
                                   129,
                                   55,
                                   56,
                                   64,
                                   119,
                                   120,
                                   100000,
                                   65536,
                                   12345,
                                   3000,
                                   1,
                                   TFileLanes::LaneFileLimit,
                                   TFileLanes::LaneFileLimit + 3};
    for (std::size_t i = 0; i < std::size(lengths); ++i) {
        std::string content(lengths[i], '\0');
        for (char& c : content)
            c = static_cast<char>(random());
        files.push_back(Write(std::to_string(i) + ".bin", content));
        if (i == 4)
            files.insert(files.end(), {FDir / "missing", FDir});
    }
    // More files than any path has lanes, so lanes are refilled.
    for (int round = 0; round < 2; ++round)
        files.insert(files.end(), files.begin(), files.begin() + 15);

    const struct {
        TAlgorithm Algorithm;
        int Bits;
    } rows[] = {{TAlgorithm::MD5, 0},     {TAlgorithm::SHA1, 0},      {TAlgorithm::SHA256, 0},
                {TAlgorithm::BLAKE2b, 0}, {TAlgorithm::BLAKE2b, 256}, {TAlgorithm::BLAKE2b, 8}};
    for (const auto& [algorithm, bits] : rows) {
        if (!TFileLanes::Serve(algorithm)) {
            std::cout << "no lanes serve algorithm " << int(algorithm) << " here; skipped\n";
            continue;
        }
        TFileLanes lanes(algorithm, bits);
        const std::vector<TFileLanes::TOutcome> outcomes = lanes.DigestFiles(files);
        ASSERT_EQ(outcomes.size(), files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            EXPECT_EQ(InLanes(outcomes[i]), SingleStream(algorithm, files[i], bits))
                << "algorithm " << int(algorithm) << ", " << bits << " bits, " << files[i];
            // Each digest comes with the identity of the file it covers, in a lane or not.
            if (!outcomes[i].Error) {
                EXPECT_EQ(outcomes[i].Identity, IdentityOfFile(files[i])) << files[i];
            }
        }
        // The lanes serve again with their buffers reused.
        EXPECT_EQ(InLanes(lanes.DigestFiles({files.data() + 3, 1})[0]),
                  SingleStream(algorithm, files[3], bits));
    }
}

// Lanes lent for one BLAKE2b length serve the next borrower of another, with their buffers: a
// list of many lengths keeps no lanes per length.
TEST_F(FileLanes, BorrowedLanesChangeTheirDigestLength) {
    if (!TFileLanes::Serve(TAlgorithm::BLAKE2b))
        GTEST_SKIP() << "no lanes serve BLAKE2b here";
    const std::vector<std::filesystem::path> files = {Write("a", std::string(300, 'a')),
                                                      Write("b", "")};
    const TFileLanes* first = nullptr;
    for (const int bits : {0, 256, 8, 256}) {
        const TBorrowedLanes lanes(TAlgorithm::BLAKE2b, bits);
        if (first == nullptr)
            first = lanes.operator->();
        EXPECT_EQ(lanes.operator->(), first) << bits;
        const TLaneFill before = lanes->Fill();
        const std::vector<TFileLanes::TOutcome> outcomes = lanes->DigestFiles(files);
        for (std::size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(InLanes(outcomes[i]), SingleStream(TAlgorithm::BLAKE2b, files[i], bits))
                << bits << " bits, " << files[i];
        // Three blocks of the first file, one of the empty one, in all lanes' counts.
        EXPECT_EQ(lanes->Fill().Used - before.Used, 4u) << bits;
    }
}

TEST(FileLanesServe, NeitherTheCRCNorSHA512) {
    EXPECT_FALSE(TFileLanes::Serve(TAlgorithm::CRC32));
    EXPECT_FALSE(TFileLanes::Serve(TAlgorithm::SHA512));
}

} // namespace
