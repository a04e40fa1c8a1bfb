/*
 * Builds xxHash digest engines: XXH32 and XXH64 call the library directly, while XXH3 and XXH128
 * share one engine that sends its state through a kernel chosen from a table ordered AVX-512, then
 * AVX2, then portable. Each factory rejects any bits other than its algorithm's size before
 * constructing.
 */
#include "hash/XXHashDigest.h"

#include "hash/DigUtil.h"
#include "hash/XXHashKernels.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <string>

namespace {

#ifdef CORVANTH_X86_TIERS
// The vector tiers are built with BMI2 as well, so each tier checks for both features.
bool HasAVX512() {
    return CpuFeatures().AVX512 && CpuFeatures().BMI2;
}
bool HasAVX2() {
    return CpuFeatures().AVX2 && CpuFeatures().BMI2;
}
#endif

constexpr TXXH3Dispatch::TPath AllKernels[] = {
#ifdef CORVANTH_X86_TIERS
    {"avx512", &XXH3KernelAVX512, HasAVX512},
    {"avx2", &XXH3KernelAVX2, HasAVX2},
#endif
    {"portable", &XXH3KernelPortable, nullptr},
};

// For XXH3 asked for 32 bits, this reports that XXH3 digests are 64 bits long.
void CheckBits(const char* name, int bits, int size) {
    if (bits != size)
        throw EDigException(std::string(name) + " digests are " + std::to_string(size) +
                            " bits long");
}

class TXXH32Engine final : public TDigestEngine {
public:
    // Seed 0, and the four digest bytes are written in canonical big-endian order.
    TXXH32Engine() { XXH32_reset(&FState, 0); }
    void Feed(const uint8_t* data, std::size_t length) override {
        XXH32_update(&FState, data, length);
    }
    void Finish(uint8_t* digest) override {
        XXH32_canonicalFromHash(reinterpret_cast<XXH32_canonical_t*>(digest),
                                XXH32_digest(&FState));
    }

private:
    XXH32_state_t FState;
};

class TXXH64Engine final : public TDigestEngine {
public:
    TXXH64Engine() { XXH64_reset(&FState, 0); }
    void Feed(const uint8_t* data, std::size_t length) override {
        XXH64_update(&FState, data, length);
    }
    void Finish(uint8_t* digest) override {
        XXH64_canonicalFromHash(reinterpret_cast<XXH64_canonical_t*>(digest),
                                XXH64_digest(&FState));
    }

private:
    XXH64_state_t FState;
};

// XXH3 and XXH128 differ only in how the state is finished.
class TXXH3Engine final : public TDigestEngine {
public:
    // The kernel is held by reference; NewXXH3 and NewXXH128 pass kernels that are static objects,
    // which outlive every engine.
    TXXH3Engine(const TXXH3Kernel& kernel, bool wide) : FKernel(kernel), FWide(wide) {
        XXH3_64bits_reset(&FState);
    }
    void Feed(const uint8_t* data, std::size_t length) override {
        FKernel.Update(&FState, data, length);
    }
    void Finish(uint8_t* digest) override {
        // The 64-bit and 128-bit digests read the same running state; only this flag picks which
        // one Finish writes.
        if (FWide)
            FKernel.Digest128(&FState, digest);
        else
            FKernel.Digest64(&FState, digest);
    }

private:
    const TXXH3Kernel& FKernel;
    const bool FWide;
    XXH3_state_t FState; // 64-byte aligned; the engine is made with aligned new
};

} // namespace

// A function-local static, so the table is built once, on the first call, with thread-safe
// initialization, and every later engine shares it.
const TXXH3Dispatch& XXH3Dispatch() {
    static const TXXH3Dispatch dispatch(AllKernels);
    return dispatch;
}

std::unique_ptr<TDigestEngine> NewXXH32(int bits) {
    CheckBits("XXH32", bits, 32);
    return std::make_unique<TXXH32Engine>();
}

std::unique_ptr<TDigestEngine> NewXXH64(int bits) {
    CheckBits("XXH64", bits, 64);
    return std::make_unique<TXXH64Engine>();
}

std::unique_ptr<TDigestEngine> NewXXH3(int bits) {
    CheckBits("XXH3", bits, 64);
    return std::make_unique<TXXH3Engine>(*XXH3Dispatch().Active(), false);
}

std::unique_ptr<TDigestEngine> NewXXH128(int bits) {
    CheckBits("XXH128", bits, 128);
    return std::make_unique<TXXH3Engine>(*XXH3Dispatch().Active(), true);
}
