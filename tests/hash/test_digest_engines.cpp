// The digest engines of SHA-224, SHA-384, SHA-3, BLAKE2b, CRC-32C and CRC-64/XZ, once for every
// path their dispatch can choose on this CPU: fixed vectors, then random messages in random splits
// against an outside referee (libcrypto, or a bit-by-bit CRC model) and against the portable path.

#include "HashTestSupport.h"
#include "hash/BLAKE2b.h"
#include "hash/CRC.h"
#include "hash/CRCExtra.h"
#include "hash/CRCPaths.h"
#include "hash/DigHash.h"
#include "hash/HashDispatch.h"
#include "hash/SHA3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using TReferee = std::function<std::string(const std::string& message)>;
// Makes the path current on this thread for as long as the result lives.
using TSelect = std::function<std::shared_ptr<void>()>;

// Name becomes the second half of each test's name.
struct TPath {
    std::string Name;
    TSelect Select;
};

// Digest is written in uppercase hex, the form Hex produces and every comparison here expects.
struct TVector {
    std::string Message;
    std::string Digest;
};

// Bits is passed to Factory and also sizes the digest at Bits / 8 bytes. The last entry of Paths
// is treated as the portable one.
struct TAlgorithm {
    std::string Name;
    TDigestFactory Factory;
    int Bits;
    std::size_t Block; // the block or fold size, around which lengths are tried
    TReferee Referee;  // none where the platform's referee lacks the algorithm
    std::vector<TPath> Paths;
    std::vector<TVector> Vectors;
};

// Algorithm points into the static vector built by Algorithms(), which lives until the program
// ends.
struct TEngineCase {
    const TAlgorithm* Algorithm;
    TPath Path;
};

// GoogleTest calls this to print a case in failure messages.
void PrintTo(const TEngineCase& c, std::ostream* out) {
    *out << c.Algorithm->Name << " " << c.Path.Name;
}

// Each TPath captures the dispatch by reference, so the dispatch object must outlive the paths. It
// captures the path's function by value. Selecting builds a TOverride around that function. The
// shared_ptr<void> hides the override's type, but it still destroys the override as the TOverride
// it is when the last handle goes.
template <class Function>
std::vector<TPath> KernelPaths(const TKernelDispatch<Function>& dispatch) {
    std::vector<TPath> paths;
    for (const TKernelPath<Function>& path : dispatch.Paths()) {
        const Function run = path.Run;
        paths.push_back({std::string(path.Name), [&dispatch, run] {
                             using TOverride = typename TKernelDispatch<Function>::TOverride;
                             return std::shared_ptr<void>(
                                 std::make_shared<TOverride>(dispatch, run));
                         }});
    }
    return paths;
}

// SHA-224 and SHA-384 have no paths of their own; their engines run the SHA-256 and SHA-512
// compressions.
std::vector<TPath> CompressPaths(TCompressAlgorithm algorithm) {
    if (algorithm == TCompressAlgorithm::SHA512)
        return KernelPaths(CompressionsSHA512());
    return KernelPaths(Compressions32(algorithm));
}

// A reflected CRC one bit at a time, straight from its definition.
uint64_t BitwiseCRC(uint64_t reflectedPoly, uint64_t init, uint64_t finalXor,
                    const std::string& message) {
    // The register needs no mask. It only shifts right and XORs a polynomial that fits in the
    // width, so an initial value within the width stays within it.
    uint64_t reg = init;
    for (const char c : message) {
        reg ^= static_cast<uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 1) ? (reg >> 1) ^ reflectedPoly : reg >> 1;
    }
    return reg ^ finalXor;
}

TReferee BitwiseCRCReferee(uint64_t reflectedPoly, int width) {
    // The width of 64 is handled apart, because shifting a 64-bit one by 64 is undefined.
    const uint64_t ones = width == 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
    return [=](const std::string& message) {
        const uint64_t crc = BitwiseCRC(reflectedPoly, ones, ones, message);
        uint8_t bytes[8];
        // The bytes are emitted most significant first. For width 32, i = 0 takes bits 24 to 31,
        // so 0xE3069283 becomes "E3069283".
        for (int i = 0; i < width / 8; ++i)
            bytes[i] = static_cast<uint8_t>(crc >> (width - 8 - 8 * i));
        return Hex(bytes, static_cast<std::size_t>(width / 8));
    };
}

// The getter is stored and called on each use, so the EVP_MD is looked up per message.
TReferee Libcrypto(const EVP_MD* (*md)()) {
    return [md](const std::string& message) {
        return OpenSSLHex(md(), message.data(), message.size());
    };
}

// A message that any tool can rebuild: byte i is 7i + 3.
std::string Counting1000() {
    std::string message(1000, '\0');
    // The char cast keeps only the low byte: i = 40 gives 283, which is stored as 27.
    for (std::size_t i = 0; i < message.size(); ++i)
        message[i] = static_cast<char>(i * 7 + 3);
    return message;
}

const std::vector<TAlgorithm>& Algorithms() {
    // The vector is built once, on the first call, which happens while the test cases are being
    // registered. Every later call returns the same vector, so pointers into it stay valid.
    static const std::vector<TAlgorithm> algorithms = [] {
        // This message is 56 bytes long. The padding byte and the 8-byte length no longer fit in
        // one 64-byte block, so the digest spans two blocks.
        const std::string twoBlock56 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
        const std::string counting = Counting1000();
        const std::string check = "123456789";
        // Windows' CNG, the referee there, has SHA-384 but none of the others: their fixed
        // vectors and the portable path stand in for it.
#ifdef _WIN32
        const TReferee sha224, sha3[4], blake2b512;
#else
        // An empty TReferee, as on Windows, makes the random-run test skip the outside check and
        // rely on the fixed vectors and the portable path.
        const TReferee sha224 = Libcrypto(EVP_sha224);
        const TReferee sha3[4] = {Libcrypto(EVP_sha3_224), Libcrypto(EVP_sha3_256),
                                  Libcrypto(EVP_sha3_384), Libcrypto(EVP_sha3_512)};
        const TReferee blake2b512 = Libcrypto(EVP_blake2b512);
#endif
        std::vector<TAlgorithm> all;
        all.push_back({"SHA224",
                       NewSHA224,
                       224,
                       64,
                       sha224,
                       CompressPaths(TCompressAlgorithm::SHA256),
                       {{"abc", "23097D223405D8228642A477BDA255B32AADBCE4BDA0B3F7E36C9DA7"},
                        {twoBlock56, "75388B16512776CC5DBA5DA1FD890150B0C6455CB4F58B1952522525"},
                        {std::string(1000000, 'a'),
                         "20794655980C91D8BBB4C1EA97618A4BF03F42581948B2EE4EE7AD67"}}});
        all.push_back({"SHA384",
                       NewSHA384,
                       384,
                       128,
                       Libcrypto(EVP_sha384),
                       CompressPaths(TCompressAlgorithm::SHA512),
                       {{"abc", "CB00753F45A35E8BB5A03D699AC65007272C32AB0EDED1631A8B605A43FF5BED"
                                "8086072BA1E7CC2358BAECA134C825A7"}}});
        const struct {
            int Bits;
            const char* Empty;
            const char* Abc;
            const char* Counting;
        } sha3Vectors[] = {
            {224, "6B4E03423667DBB73B6E15454F0EB1ABD4597F9A1B078E3F5B5A6BC7",
             "E642824C3F8CF24AD09234EE7D3C766FC9A3A5168D0C94AD73B46FDF",
             "56812D3D31242051DE174106777F4108C791AB801F1569F73D57FA0B"},
            {256, "A7FFC6F8BF1ED76651C14756A061D662F580FF4DE43B49FA82D80A4B80F8434A",
             "3A985DA74FE225B2045C172D6BD390BD855F086E3E9D525B46BFE24511431532",
             "BD8B4D76041E0135E53FAB1AAF425C7B1C129D8878FFB64CC31230CCAFD7DC7C"},
            {384,
             "0C63A75B845E4F7D01107D852E4C2485C51A50AAAA94FC61995E71BBEE983A2AC3713831264ADB47FB6B"
             "D1E058D5F004",
             "EC01498288516FC926459F58E2C6AD8DF9B473CB0FC08C2596DA7CF0E49BE4B298D88CEA927AC7F539F1"
             "EDF228376D25",
             "01269EED23D8F1C00D333933989211974C16FED038DFDE30F8514168AE13E8409F565DBE4D81399B6ED2"
             "3DB9762F7989"},
            {512,
             "A69F73CCA23A9AC5C8B567DC185A756E97C982164FE25859E0D1DCC1475C80A615B2123AF1F5F94C11E3"
             "E9402C3AC558F500199D95B6D3E301758586281DCD26",
             "B751850B1A57168A5693CD924B6B096E08F621827444F70D884F5D0240D2712E10E116E9192AF3C91A7E"
             "C57647E3934057340B4CF408D5A56592F8274EEC53F0",
             "3D71681B54B99F11DDEB233B0A41B65896F7B30DDA9E83D52864A4E818A09408E2F306028ABE973298F9"
             "6EE081A06E5AC8156CD7B856F0EB28270E1CA37BD0C6"}};
        // The block is the sponge rate in bytes, 200 − Bits/4: 144 for 224, 136 for 256, 104 for
        // 384, 72 for 512.
        for (int i = 0; i < 4; ++i) {
            const auto& v = sha3Vectors[i];
            all.push_back({"SHA3_" + std::to_string(v.Bits),
                           NewSHA3,
                           v.Bits,
                           static_cast<std::size_t>(200 - v.Bits / 4),
                           sha3[i],
                           KernelPaths(SHA3Dispatch()),
                           {{"", v.Empty}, {"abc", v.Abc}, {counting, v.Counting}}});
        }
        // The shorter lengths as b2sum -l writes them: the length is in the parameter block, so
        // each is its own digest, not a cut of the longest.
        const struct {
            int Bits;
            const char* Counting;
        } blake2bVectors[] = {
            {8, "CE"},
            {160, "7347A87D12C5B902EEFD08B8B5C14816494C2639"},
            {256, "D62B6C768CE1AFC8367E0498AB2F8E3F7C178C35B1429F14C4604B545D200F52"},
            {384, "3910B84A1FE7F38F69F3CF3B0A217A0AC1A8865DD72E74A315D615E475039F6A7B7299BBFE0700"
                  "81F141F544620926B8"},
            {504, "7BC6D409607EC3B05B8A40CBDEF27EFDC551A15E76371E7972AD6D13B15FA55872FAC007F5E478"
                  "DE57123DF4001A368D3BD7A2AE3D92A0341BE36BFCEF10A9"},
            {512, "4BDD2C9CF31D797A81D245C989FFB7515143CA345C66F73087DD5C58BF642BF083BA16894EAB79"
                  "E3B08D5126404D833E7510271B50BE36A7B7CBBB46F5C89FAC"}};
        // Only the 512-bit length gets the libcrypto referee, since EVP_blake2b512 gives that one
        // length; the others rest on b2sum's vectors below.
        for (const auto& v : blake2bVectors) {
            std::vector<TVector> vectors = {{counting, v.Counting}};
            if (v.Bits == 256)
                vectors.push_back(
                    {"", "0E5751C026E543B2E8AB2EB06099DAA1D1E5DF47778F7787FAAB45CDF12FE3A8"});
            if (v.Bits == 512)
                vectors.push_back(
                    {"abc", "BA80A53F981C4D0D6A2797B69F12F6E94C212F14685AC4B74B12BB6FDBFFA2D17D"
                            "87C5392AAB792DC252D5DE4533CC9518D38AA8DBF1925AB92386EDD4009923"});
            all.push_back({"BLAKE2b_" + std::to_string(v.Bits), NewBLAKE2b, v.Bits, 128,
                           v.Bits == 512 ? blake2b512 : TReferee(), KernelPaths(BLAKE2bDispatch()),
                           vectors});
        }
        // CRC-32C's paths are CRC.h's, taken one by one below; the engine runs the chosen one.
        all.push_back({"CRC32C",
                       NewCRC32C,
                       32,
                       64,
                       BitwiseCRCReferee(0x82F63B78, 32),
                       {{"chosen", [] { return std::shared_ptr<void>(); }}},
                       {{check, "E3069283"}, {"", "00000000"}}});
        // Block here is 256, the fold size, so lengths up to 769 are tried one by one.
        all.push_back({"CRC64",
                       NewCRC64,
                       64,
                       256,
                       BitwiseCRCReferee(0xC96C5795D7870F42u, 64),
                       KernelPaths(CRC64Dispatch()),
                       {{check, "995DC9BBDF1939FA"}, {"", "0000000000000000"}}});
        return all;
    }();
    return algorithms;
}

// One case per algorithm and path, so each path of each algorithm runs as its own test.
std::vector<TEngineCase> AllCases() {
    std::vector<TEngineCase> cases;
    for (const TAlgorithm& algorithm : Algorithms())
        for (const TPath& path : algorithm.Paths)
            cases.push_back({&algorithm, path});
    return cases;
}

// Feeds the message in runs of random lengths up to maxRun (0 included) and returns the digest.
std::string DigestInRuns(const TAlgorithm& algorithm, const std::string& message,
                         std::mt19937& random, std::size_t maxRun) {
    // A new engine is made for every digest, so no state carries over from an earlier message or
    // path.
    std::unique_ptr<TDigestEngine> engine = algorithm.Factory(algorithm.Bits);
    const auto* bytes = reinterpret_cast<const uint8_t*>(message.data());
    for (std::size_t done = 0; done < message.size();) {
        // A run may be 0, which exercises empty feeds; the min keeps the last run from passing the
        // end of the message.
        const std::size_t run = std::min(
            message.size() - done, std::uniform_int_distribution<std::size_t>(0, maxRun)(random));
        engine->Feed(bytes + done, run);
        done += run;
    }
    // Bits / 8 bytes: 28 for SHA-224, 1 for BLAKE2b_8.
    std::vector<uint8_t> digest(static_cast<std::size_t>(algorithm.Bits / 8));
    engine->Finish(digest.data());
    return Hex(digest.data(), digest.size());
}

std::string DigestAtOnce(const TAlgorithm& algorithm, const std::string& message) {
    // Runs are drawn between 0 and the whole length from a freshly default-seeded generator, so
    // each call splits a given message the same way.
    std::mt19937 unused;
    return DigestInRuns(algorithm, message, unused, message.size());
}

class DigestEngines : public testing::TestWithParam<TEngineCase> {};

TEST_P(DigestEngines, FixedVectors) {
    const TEngineCase& c = GetParam();
    // The handle is held for the whole body, so the chosen path stays current for every vector.
    const auto selected = c.Path.Select();
    for (const TVector& v : c.Algorithm->Vectors)
        EXPECT_EQ(DigestAtOnce(*c.Algorithm, v.Message), v.Digest)
            << "message of " << v.Message.size() << " bytes";
}

TEST_P(DigestEngines, AgreeWithRefereeAndPortablePathInRandomRuns) {
    const TEngineCase& c = GetParam();
    const TAlgorithm& algorithm = *c.Algorithm;
    // A fixed seed makes every case see the same messages and splits, so failures reproduce.
    std::mt19937 random(20261213);
    // Every length up to three blocks, then some long ones.
    std::vector<std::size_t> lengths;
    // For SHA-224, with Block 64, this tries every length from 0 to 193.
    for (std::size_t n = 0; n <= 3 * algorithm.Block + 1; ++n)
        lengths.push_back(n);
    for (int i = 0; i < 12; ++i)
        lengths.push_back(std::uniform_int_distribution<std::size_t>(1000, 100000)(random));
    for (const std::size_t length : lengths) {
        // The message is seeded by its length, so every path of an algorithm is tested on
        // identical messages.
        const std::string message = RandomBytes(length, static_cast<unsigned>(length));
        // The portable selection lives only inside this lambda. It is released before the case's
        // own path is selected below, so the two overrides are never active at once.
        const std::string portable = [&] {
            const auto portablePath = algorithm.Paths.back().Select();
            return DigestAtOnce(algorithm, message);
        }();
        if (algorithm.Referee) {
            ASSERT_EQ(portable, algorithm.Referee(message)) << "portable, length " << length;
        }
        const auto selected = c.Path.Select();
        // The split varies with the length: length 1000 leaves remainder 1, so its runs go up to
        // 300 bytes; multiples of 3 get runs of at most 9.
        const std::size_t maxRun = length % 3 == 0 ? 9 : length % 3 == 1 ? 300 : 40000;
        ASSERT_EQ(DigestInRuns(algorithm, message, random, maxRun), portable)
            << "length " << length << ", runs up to " << maxRun;
    }
}

INSTANTIATE_TEST_SUITE_P(Engine, DigestEngines, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<TEngineCase>& info) {
                             return info.param.Algorithm->Name + "_" + info.param.Path.Name;
                         });

// The counter's high word only changes past 2^64 bytes, which no message here reaches: each
// path's compression is started just below that, and must carry into it as the portable one does.
TEST(BLAKE2bPaths, CounterCarriesIntoItsHighWord) {
    const std::string blocks = RandomBytes(4 * 128, 64);
    const auto* bytes = reinterpret_cast<const uint8_t*>(blocks.data());
    const auto compressed = [&](TBlake2bCompress compress) {
        std::vector<uint64_t> state = {1, 2, 3, 4, 5, 6, 7, 8};
        uint64_t counter[2] = {~uint64_t{0} - 200, 7};
        compress(state.data(), counter, bytes, 3, 128, false);
        // The final call passes one block holding 100 bytes, with the final flag set.
        compress(state.data(), counter, bytes + 3 * 128, 1, 100, true);
        state.push_back(counter[0]);
        state.push_back(counter[1]);
        return state;
    };
    const std::vector<uint64_t> portable = compressed(BLAKE2bCompressPortable);
    ASSERT_EQ(portable[9], 8u);
    for (const auto& path : BLAKE2bDispatch().Paths())
        EXPECT_EQ(compressed(path.Run), portable) << path.Name;
}

#ifndef _WIN32
// b2sum, the tool whose lists users check, agrees with every path at the lengths libcrypto lacks,
// for messages around the block and the final-block edge, fed in random runs.
TEST(BLAKE2bPaths, EveryPathAgreesWithB2sum) {
    if (!PeerInstalled("b2sum"))
        GTEST_SKIP() << "b2sum is not installed";
    // The process id keeps parallel runs from writing the same file.
    const auto file =
        std::filesystem::temp_directory_path() / ("corvanth-blake2b-" + std::to_string(::getpid()));
    std::mt19937 random(2);
    // Lengths sit on both sides of the 128-byte block and of two blocks, plus an empty message and
    // a long one that is not a multiple of 128.
    for (const std::size_t length : {0, 1, 127, 128, 129, 256, 257, 100003}) {
        const std::string message = RandomBytes(length, static_cast<unsigned>(length) + 2);
        std::ofstream(file, std::ios::binary) << message;
        // b2sum -l takes bits. 264 is a length libcrypto does not offer, and its digest is 66 hex
        // characters.
        for (const int bits : {8, 256, 264, 512}) {
            std::string expected =
                PeerLine("b2sum -l " + std::to_string(bits) + " " + file.string());
            // b2sum prints the digest, then the file name after a space, so only the text before
            // the first space is kept.
            expected = expected.substr(0, expected.find(' '));
            ASSERT_EQ(expected.size(), static_cast<std::size_t>(bits / 4));
            // Uppercased to match Hex's output.
            std::transform(expected.begin(), expected.end(), expected.begin(),
                           [](char c) { return static_cast<char>(std::toupper(c)); });
            // No referee, paths or vectors are given; DigestInRuns uses only Factory and Bits.
            const TAlgorithm algorithm{"BLAKE2b", NewBLAKE2b, bits, 128, {}, {}, {}};
            for (const TPath& path : KernelPaths(BLAKE2bDispatch())) {
                const auto selected = path.Select();
                EXPECT_EQ(DigestInRuns(algorithm, message, random, 200), expected)
                    << path.Name << ", " << bits << " bits, length " << length;
            }
        }
    }
    std::filesystem::remove(file);
}
#endif

// CRC-32C on each of CRC.h's paths, through its own records, against the bit-by-bit model.
TEST(CRC32CPaths, EveryPathGivesTheBitwiseRegister) {
    std::mt19937 random(32);
    for (const TCRCPath& path : CRCFeeds().Paths()) {
        for (const std::size_t length :
             {0, 1, 15, 16, 17, 63, 64, 65, 127, 128, 129, 255, 256, 257, 1000, 4096, 70001}) {
            const std::string message = RandomBytes(length, static_cast<unsigned>(length) + 1);
            CRCState state;
            // The parameters are read in CRCPrepare's order: polynomial, width, initial value,
            // final XOR, reflection.
            const uint32_t* p = CRC32CParameters;
            ASSERT_TRUE(CRCPrepare(state, p[0], p[1], p[2], p[3], p[4]));
            const auto* bytes = reinterpret_cast<const uint8_t*>(message.data());
            for (std::size_t done = 0; done < length;) {
                const std::size_t run = std::min(
                    length - done, std::uniform_int_distribution<std::size_t>(0, 700)(random));
                // path.Run advances the raw register directly, without going through CRCFeed.
                path.Run(state, bytes + done, run);
                done += run;
            }
            // Feeding zero bytes leaves the register unchanged and returns the finished checksum,
            // final XOR included, which is what the bitwise model computes.
            EXPECT_EQ(CRCFeed(state, nullptr, 0),
                      BitwiseCRC(0x82F63B78, 0xFFFFFFFF, 0xFFFFFFFF, message))
                << path.Name << ", length " << length;
        }
    }
}

} // namespace
