#include "hash/LaneDispatch.h"

#include "hash/CpuFeatures.h"
#include "hash/HashFastPaths.h"
#include "hash/UsablePaths.h"

#include <vector>

namespace {

#ifdef CORVANTH_X86_FAST_PATHS
bool HasAVX512() {
    return CpuFeatures().AVX512 && CpuFeatures().BMI2;
}
bool HasAVX2() {
    return CpuFeatures().AVX2 && CpuFeatures().BMI2;
}

constexpr TLanePath AllMD5[] = {{"avx512", 16, MD5LanesAVX512, HasAVX512},
                                {"avx2", 8, MD5LanesAVX2, HasAVX2},
                                {"portable", PortableLanes, MD5LanesPortable, nullptr}};
constexpr TLanePath AllSHA1[] = {{"avx512", 16, SHA1LanesAVX512, HasAVX512},
                                 {"avx2", 8, SHA1LanesAVX2, HasAVX2},
                                 {"portable", PortableLanes, SHA1LanesPortable, nullptr}};
constexpr TLanePath AllSHA256[] = {{"avx512", 16, SHA256LanesAVX512, HasAVX512},
                                   {"avx2", 8, SHA256LanesAVX2, HasAVX2},
                                   {"portable", PortableLanes, SHA256LanesPortable, nullptr}};
#else
constexpr TLanePath AllMD5[] = {{"portable", PortableLanes, MD5LanesPortable, nullptr}};
constexpr TLanePath AllSHA1[] = {{"portable", PortableLanes, SHA1LanesPortable, nullptr}};
constexpr TLanePath AllSHA256[] = {{"portable", PortableLanes, SHA256LanesPortable, nullptr}};
#endif

struct TLaneTables {
    std::vector<TLanePath> MD5 = UsablePaths(AllMD5);
    std::vector<TLanePath> SHA1 = UsablePaths(AllSHA1);
    std::vector<TLanePath> SHA256 = UsablePaths(AllSHA256);
};

const TLaneTables& Tables() {
    static const TLaneTables tables;
    return tables;
}

} // namespace

std::span<const TLanePath> LanePaths(TCompressAlgorithm algorithm) {
    switch (algorithm) {
    case TCompressAlgorithm::MD5:
        return Tables().MD5;
    case TCompressAlgorithm::SHA1:
        return Tables().SHA1;
    case TCompressAlgorithm::SHA256:
        return Tables().SHA256;
    case TCompressAlgorithm::SHA512:
        break;
    }
    return {};
}

const TLanePath* PreferredLanePath(TCompressAlgorithm algorithm) {
    const std::span<const TLanePath> paths = LanePaths(algorithm);
    if (paths.empty())
        return nullptr;
    // Measured here (corvanth-bench, Lanes/...): sixteen lanes beat SHA-NI by 4 to 6 times for
    // SHA-1 and 2 to 3 times for SHA-256, eight lanes beat it for SHA-1 (about 2 times) but reach
    // only 0.65 to 0.95 of its speed for SHA-256, so SHA-NI keeps that case.
    const TLanePath& widest = paths.front();
    if (algorithm == TCompressAlgorithm::SHA256 && widest.Lanes < 16 &&
        CompressPaths32(algorithm).front().Name == "shani")
        return nullptr;
    return &widest;
}
