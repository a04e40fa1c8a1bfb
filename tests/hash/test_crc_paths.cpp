// Every way of running the CRC register gives the byte-wise register exactly, for the predefined
// kinds and for arbitrary parameters, at any length, alignment and split.

#include "hash/CRC.h"
#include "hash/CRCPaths.h"
#include "hash/CpuFeatures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// The fields follow CRCPrepare's argument order, and each CRCKindTable row is copied into them
// column by column in that same order.
struct TParams {
    uint32_t Polynomial, Width, InitValue, FinalXor, Reflected;
};

// The predefined kinds come first, then 6 reflected 32-bit sets, then one set per width and
// reflection, giving 14 more, so that the widths just above 8, at 16±1 and just below 32 are all
// covered.
std::vector<TParams> ParameterSets() {
    std::vector<TParams> sets;
    for (const auto& row : CRCKindTable)
        sets.push_back({row[0], row[1], row[2], row[3], row[4]});
    // Random parameters, with initial values that spill above the width: the paths must agree
    // on every bit of the register, not just on the masked result.
    std::mt19937 rng(11);
    for (int i = 0; i < 6; ++i)
        sets.push_back({static_cast<uint32_t>(rng()), 32, static_cast<uint32_t>(rng()),
                        static_cast<uint32_t>(rng()), 1});
    for (uint32_t width : {8u, 9u, 15u, 17u, 23u, 31u, 32u}) {
        for (uint32_t reflected : {0u, 1u})
            sets.push_back({static_cast<uint32_t>(rng()), width, static_cast<uint32_t>(rng()),
                            static_cast<uint32_t>(rng()), reflected});
    }
    return sets;
}

std::string Describe(const TParams& p) {
    char text[96];
    std::snprintf(text, sizeof text, "poly %08X width %u init %08X reflected %u", p.Polynomial,
                  p.Width, p.InitValue, p.Reflected);
    return text;
}

// EXPECT_TRUE is used because ASSERT_TRUE cannot appear in a function that returns a value; a
// refused set is reported, and the state is still returned.
CRCState Prepared(const TParams& p) {
    CRCState state;
    EXPECT_TRUE(CRCPrepare(state, p.Polynomial, p.Width, p.InitValue, p.FinalXor, p.Reflected));
    return state;
}

// The state is taken by value, so the caller's freshly prepared state stays untouched. The raw
// register is returned, without the final XOR.
uint32_t Reference(CRCState state, const uint8_t* data, size_t n) {
    CRCFeeds().Paths().back().Run(state, data, n);
    return state.Register;
}

// Every length from 0 to 300 is tried, to catch each tail a wide loop can leave; then 40 random
// lengths under 5000; then lengths on both sides of 4096, and one past 65536.
std::vector<size_t> Lengths() {
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 300; ++n)
        lengths.push_back(n);
    std::mt19937 rng(12);
    for (int i = 0; i < 40; ++i)
        lengths.push_back(rng() % 5000);
    for (size_t n : {4095u, 4096u, 4097u, 65536u + 13u})
        lengths.push_back(n);
    return lengths;
}

// The comparisons below rely on this: they use the last path as the reference and test all the
// others against it.
TEST(CRCPaths, ReferenceIsByteWise) {
    ASSERT_GE(CRCFeeds().Paths().size(), 2u);
    EXPECT_EQ(CRCFeeds().Paths().back().Name, "bytewise");
}

TEST(CRCPaths, EveryPathMatchesTheByteWiseRegister) {
    std::mt19937 rng(13);
    const std::vector<size_t> lengths = Lengths();
    // The 64 extra bytes let the longest length, 65549, start at any offset up to 63 and still
    // fit.
    std::vector<uint8_t> buffer(65536 + 13 + 64);
    for (auto& b : buffer)
        b = static_cast<uint8_t>(rng());

    for (const TParams& params : ParameterSets()) {
        const CRCState fresh = Prepared(params);
        for (size_t n : lengths) {
            const uint8_t* data = buffer.data() + rng() % 64;
            const uint32_t expected = Reference(fresh, data, n);
            // Every path but the last, which is the reference itself.
            for (const TCRCPath& path : CRCFeeds().Paths().first(CRCFeeds().Paths().size() - 1)) {
                CRCState state = fresh;
                path.Run(state, data, n);
                ASSERT_EQ(state.Register, expected)
                    << path.Name << ", " << Describe(params) << ", length " << n;
            }
        }
    }
}

TEST(CRCPaths, EveryPathMatchesAcrossSplits) {
    std::mt19937 rng(14);
    std::vector<uint8_t> data(20000);
    for (auto& b : data)
        b = static_cast<uint8_t>(rng());

    for (const TParams& params : ParameterSets()) {
        const CRCState fresh = Prepared(params);
        for (const TCRCPath& path : CRCFeeds().Paths().first(CRCFeeds().Paths().size() - 1)) {
            CRCState state = fresh;
            CRCState reference = fresh;
            size_t fed = 0;
            while (fed < data.size()) {
                // One piece in four may be up to 4999 bytes long, which is enough for the wide
                // loops. The rest are under 100, and zero-length pieces occur.
                size_t piece = rng() % 4 == 0 ? rng() % 5000 : rng() % 100;
                piece = std::min(piece, data.size() - fed);
                path.Run(state, data.data() + fed, piece);
                // The reference takes the same pieces, so the two registers are compared after
                // every piece, not only at the end.
                CRCFeeds().Paths().back().Run(reference, data.data() + fed, piece);
                fed += piece;
                ASSERT_EQ(state.Register, reference.Register)
                    << path.Name << ", " << Describe(params) << ", after " << fed;
            }
        }
    }
}

// With the portable switch set, only slice8 and the bytewise reference remain.
TEST(CRCPaths, PortableSwitchLeavesOnlyTablePaths) {
    if (!PortableRequested(std::getenv("CORVANTH_PORTABLE")))
        GTEST_SKIP() << "fast paths enabled in this run";
    ASSERT_EQ(CRCFeeds().Paths().size(), 2u);
    EXPECT_EQ(CRCFeeds().Paths().front().Name, "slice8");
}

// Unset, empty and "0" keep the fast paths; any of the other values shown turns them off.
TEST(CpuFeatures, PortableSwitchValues) {
    struct TCase {
        const char* Value;
        bool Portable;
    } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}};
    for (const TCase& c : cases)
        EXPECT_EQ(PortableRequested(c.Value), c.Portable) << (c.Value ? c.Value : "(unset)");
}

} // namespace
