#include "hash/LaneDispatch.h"

#include "hash/CpuFeatures.h"
#include "hash/HashFastPaths.h"

namespace {

#ifdef CORVANTH_X86_FAST_PATHS
bool HasAVX512() {
    return CpuFeatures().AVX512 && CpuFeatures().BMI2;
}
bool HasAVX2() {
    return CpuFeatures().AVX2 && CpuFeatures().BMI2;
}

constexpr TLanePath AllMD5[] = {{"avx512", MD5LanesAVX512, HasAVX512, 16},
                                {"avx2", MD5LanesAVX2, HasAVX2, 8},
                                {"portable", MD5LanesPortable, nullptr, PortableLanes}};
constexpr TLanePath AllSHA1[] = {{"avx512", SHA1LanesAVX512, HasAVX512, 16},
                                 {"avx2", SHA1LanesAVX2, HasAVX2, 8},
                                 {"portable", SHA1LanesPortable, nullptr, PortableLanes}};
constexpr TLanePath AllSHA256[] = {{"avx512", SHA256LanesAVX512, HasAVX512, 16},
                                   {"avx2", SHA256LanesAVX2, HasAVX2, 8},
                                   {"portable", SHA256LanesPortable, nullptr, PortableLanes}};
constexpr TBlake2bLanePath AllBLAKE2b[] = {
    {"avx512", BLAKE2bLanesAVX512, HasAVX512, 8},
    {"avx2", BLAKE2bLanesAVX2, HasAVX2, 4},
    {"portable", BLAKE2bLanesPortable, nullptr, PortableLanes}};
#else
constexpr TLanePath AllMD5[] = {{"portable", MD5LanesPortable, nullptr, PortableLanes}};
constexpr TLanePath AllSHA1[] = {{"portable", SHA1LanesPortable, nullptr, PortableLanes}};
constexpr TLanePath AllSHA256[] = {{"portable", SHA256LanesPortable, nullptr, PortableLanes}};
constexpr TBlake2bLanePath AllBLAKE2b[] = {
    {"portable", BLAKE2bLanesPortable, nullptr, PortableLanes}};
#endif

} // namespace

const TLaneCompressions* LaneCompressions(TCompressAlgorithm algorithm) {
    static const TLaneCompressions md5(AllMD5), sha1(AllSHA1), sha256(AllSHA256);
    switch (algorithm) {
    case TCompressAlgorithm::MD5:
        return &md5;
    case TCompressAlgorithm::SHA1:
        return &sha1;
    case TCompressAlgorithm::SHA256:
        return &sha256;
    case TCompressAlgorithm::SHA512:
        break;
    }
    return nullptr;
}

const TLanePath* PreferredLanePath(TCompressAlgorithm algorithm) {
    const TLaneCompressions* lanes = LaneCompressions(algorithm);
    if (lanes == nullptr)
        return nullptr;
    const std::span<const TLanePath> paths = lanes->Paths();
    // Measured here (corvanth-bench, Lanes/...): sixteen lanes beat SHA-NI by 4 to 6 times for
    // SHA-1 and 2 to 3 times for SHA-256, eight lanes beat it for SHA-1 (about 2 times) but reach
    // only 0.65 to 0.95 of its speed for SHA-256, so SHA-NI keeps that case.
    const TLanePath& widest = paths.front();
    if (algorithm == TCompressAlgorithm::SHA256 && widest.Lanes < 16 &&
        Compressions32(algorithm).Paths().front().Name == "shani")
        return nullptr;
    return &widest;
}

const TBlake2bLaneCompressions& Blake2bLaneCompressions() {
    static const TBlake2bLaneCompressions blake2b(AllBLAKE2b);
    return blake2b;
}

const TBlake2bLanePath* PreferredBlake2bLanePath() {
    // Measured here (corvanth-bench, Lanes/BLAKE2b/...): eight lanes hash 3.3 times and four
    // lanes 2.4 times as many bytes as the fastest single stream, messages of 4 KiB or 1 MiB;
    // the portable lanes only 0.7 times as many as the portable single stream, so they serve no
    // files.
    const TBlake2bLanePath& widest = Blake2bLaneCompressions().Paths().front();
    return widest.Name == "portable" ? nullptr : &widest;
}
