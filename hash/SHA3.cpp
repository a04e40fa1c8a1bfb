/*
 * Computes SHA-3 digests: Feed cuts input into rate-sized blocks for the Keccak absorb routine
 * that SHA3Dispatch selects and keeps any tail in a buffer, and Finish pads that tail, absorbs it
 * and reads the digest out of the state's low lanes.
 */
#include "hash/SHA3.h"

#include "hash/CpuFeatures.h"

#include <algorithm>
#include <cstring>

namespace {

#ifdef CORVANTH_X86_TIERS
bool HasBMI2() {
    return CpuFeatures().BMI2;
}

// The BMI2 routine is listed ahead of the portable one, which has no CPU check.
constexpr TKernelPath<TKeccakAbsorb> AllSHA3[] = {{"bmi2", KeccakAbsorbBMI2, HasBMI2},
                                                  {"portable", KeccakAbsorbPortable, nullptr}};
#else
constexpr TKernelPath<TKeccakAbsorb> AllSHA3[] = {{"portable", KeccakAbsorbPortable, nullptr}};
#endif

class TSHA3Engine final : public TDigestEngine {
public:
    // The rate is the 200-byte state less twice the digest: 256 bits gives 32 bytes and a rate of
    // 136, and 512 bits gives 64 bytes and a rate of 72.
    explicit TSHA3Engine(int bits)
        : FDigestLength(static_cast<std::size_t>(bits) / 8), FRate(200 - 2 * FDigestLength) {}

    void Feed(const uint8_t* data, std::size_t length) override {
        if (length == 0)
            return;
        const TKeccakAbsorb absorb = SHA3Dispatch().Active();
        // A partly filled buffer is topped up first; if the input runs out before that block is
        // full, it waits for the next Feed.
        if (FFill != 0) {
            const std::size_t take = std::min(length, FRate - FFill);
            std::memcpy(FBuffer + FFill, data, take);
            FFill += take;
            data += take;
            length -= take;
            if (FFill < FRate)
                return;
            absorb(FState, FBuffer, 1, FRate);
            FFill = 0;
        }
        // Whole blocks are absorbed where they lie in the caller's memory.
        const std::size_t blocks = length / FRate;
        if (blocks != 0)
            absorb(FState, data, blocks, FRate);
        // The tail is always shorter than one block, so FFill stays below FRate between calls.
        FFill = length - blocks * FRate;
        std::memcpy(FBuffer, data + blocks * FRate, FFill);
    }

    void Finish(uint8_t* digest) override {
        // The SHA-3 domain bits 01, then the pad10*1 rule.
        std::memset(FBuffer + FFill, 0, FRate - FFill);
        FBuffer[FFill] = 0x06;
        // When the tail fills all but one byte, both marks land on the same byte, which becomes
        // 0x86.
        FBuffer[FRate - 1] |= 0x80;
        SHA3Dispatch().Active()(FState, FBuffer, 1, FRate);
        // Digest bytes come out of the lanes least significant byte first.
        for (std::size_t i = 0; i < FDigestLength; ++i)
            digest[i] = static_cast<uint8_t>(FState[i / 8] >> (8 * (i % 8)));
    }

private:
    std::size_t FDigestLength;
    std::size_t FRate;
    std::size_t FFill = 0;
    uint64_t FState[25] = {};
    uint8_t FBuffer[144];
};

} // namespace

const TKernelDispatch<TKeccakAbsorb>& SHA3Dispatch() {
    static const TKernelDispatch<TKeccakAbsorb> dispatch(AllSHA3);
    return dispatch;
}

std::unique_ptr<TDigestEngine> NewSHA3(int bits) {
    return std::make_unique<TSHA3Engine>(bits);
}
