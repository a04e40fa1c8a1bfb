#include "hash/BLAKE2b.h"

#include "hash/Blake2bConstants.h"
#include "hash/CpuFeatures.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t BlockSize = 128;

#ifdef CORVANTH_X86_TIERS
// The tier files are compiled with BMI2 as well, which the compiler may use for scalar steps.
bool HasAVX512() {
    return CpuFeatures().AVX512 && CpuFeatures().BMI2;
}
bool HasAVX2() {
    return CpuFeatures().AVX2 && CpuFeatures().BMI2;
}

constexpr TKernelPath<TBlake2bCompress> AllBLAKE2b[] = {
    {"avx512", BLAKE2bCompressAVX512, HasAVX512},
    {"avx2", BLAKE2bCompressAVX2, HasAVX2},
    {"portable", BLAKE2bCompressPortable, nullptr}};
#else
constexpr TKernelPath<TBlake2bCompress> AllBLAKE2b[] = {
    {"portable", BLAKE2bCompressPortable, nullptr}};
#endif

class TBLAKE2bEngine final : public TDigestEngine {
public:
    explicit TBLAKE2bEngine(int bits) : FDigestLength(static_cast<std::size_t>(bits) / 8) {
        std::copy(std::begin(Blake2bIV), std::end(Blake2bIV), FState);
        // Parameter block: digest length, no key, fan-out and depth 1.
        FState[0] ^= 0x01010000u ^ FDigestLength;
    }

    void Feed(const uint8_t* data, std::size_t length) override {
        // The last block is compressed apart from the others, so a full buffer waits for more.
        if (length == 0)
            return;
        if (length <= BlockSize - FFill) {
            std::memcpy(FBuffer + FFill, data, length);
            FFill += length;
            return;
        }
        const TBlake2bCompress compress = BLAKE2bDispatch().Active();
        if (FFill != 0) {
            const std::size_t take = BlockSize - FFill;
            std::memcpy(FBuffer + FFill, data, take);
            compress(FState, FCounter, FBuffer, 1, BlockSize, false);
            data += take;
            length -= take;
        }
        // Whole blocks are compressed where they lie, all but the last one (which may end the
        // message); length is not 0 here.
        const std::size_t blocks = (length - 1) / BlockSize;
        if (blocks != 0)
            compress(FState, FCounter, data, blocks, BlockSize, false);
        FFill = length - blocks * BlockSize;
        std::memcpy(FBuffer, data + blocks * BlockSize, FFill);
    }

    void Finish(uint8_t* digest) override {
        std::memset(FBuffer + FFill, 0, BlockSize - FFill);
        BLAKE2bDispatch().Active()(FState, FCounter, FBuffer, 1, FFill, true);
        for (std::size_t i = 0; i < FDigestLength; ++i)
            digest[i] = static_cast<uint8_t>(FState[i / 8] >> (8 * (i % 8)));
    }

private:
    std::size_t FDigestLength;
    std::size_t FFill = 0;
    uint64_t FState[8];
    uint64_t FCounter[2] = {};
    uint8_t FBuffer[BlockSize];
};

} // namespace

const TKernelDispatch<TBlake2bCompress>& BLAKE2bDispatch() {
    static const TKernelDispatch<TBlake2bCompress> dispatch(AllBLAKE2b);
    return dispatch;
}

std::unique_ptr<TDigestEngine> NewBLAKE2b(int bits) {
    return std::make_unique<TBLAKE2bEngine>(bits);
}
