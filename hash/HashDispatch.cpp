/*
 * Builds the compression dispatches of MD5, SHA-1, SHA-256 and SHA-512. Each is a list of paths,
 * fastest first, whose CPU tests run when the dispatch is made, so only the usable paths are kept.
 * Without the x86 fast paths each list holds only the portable compression, whose null test makes
 * it usable everywhere.
 */
#include "hash/HashDispatch.h"

#include "hash/CpuFeatures.h"
#include "hash/DigUtil.h"
#include "hash/HashFastPaths.h"

namespace {

// Every implementation per algorithm, in order of preference; a fast path goes before the
// portable one together with the test of the CPU feature it needs.
#ifdef CORVANTH_X86_FAST_PATHS
bool HasSHANI() {
    const TCpuFeatures& f = CpuFeatures();
    // The SHA-NI kernels also need SSSE3 and SSE4.1, so all three must be reported.
    return f.SHA && f.SSSE3 && f.SSE41;
}
bool HasAVX2BMI2() {
    return CpuFeatures().AVX2 && CpuFeatures().BMI2;
}
bool HasBMI2() {
    return CpuFeatures().BMI2;
}

// Order is preference: the first usable entry becomes the default path.
constexpr TCompressPath32 AllMD5[] = {{"bmi2", MD5CompressBMI2, HasBMI2},
                                      {"portable", MD5CompressPortable, nullptr}};
constexpr TCompressPath32 AllSHA1[] = {{"shani", SHA1CompressSHANI, HasSHANI},
                                       {"portable", SHA1CompressPortable, nullptr}};
constexpr TCompressPath32 AllSHA256[] = {{"shani", SHA256CompressSHANI, HasSHANI},
                                         {"portable", SHA256CompressPortable, nullptr}};
constexpr TCompressPath64 AllSHA512[] = {{"avx2", SHA512CompressAVX2, HasAVX2BMI2},
                                         {"portable", SHA512CompressPortable, nullptr}};
#else
constexpr TCompressPath32 AllMD5[] = {{"portable", MD5CompressPortable, nullptr}};
constexpr TCompressPath32 AllSHA1[] = {{"portable", SHA1CompressPortable, nullptr}};
constexpr TCompressPath32 AllSHA256[] = {{"portable", SHA256CompressPortable, nullptr}};
constexpr TCompressPath64 AllSHA512[] = {{"portable", SHA512CompressPortable, nullptr}};
#endif

} // namespace

const TCompressions32& Compressions32(TCompressAlgorithm algorithm) {
    // Each dispatch is built on the first call, thread-safely as a function-local static, so its
    // CPU tests run once per process.
    static const TCompressions32 md5(AllMD5), sha1(AllSHA1), sha256(AllSHA256);
    switch (algorithm) {
    case TCompressAlgorithm::MD5:
        return md5;
    case TCompressAlgorithm::SHA1:
        return sha1;
    case TCompressAlgorithm::SHA256:
        return sha256;
    case TCompressAlgorithm::SHA512:
        break;
    }
    // SHA512's state words are 64-bit, so it lands here; CompressionsSHA512 serves it instead.
    throw EDigException("No compression of 32-bit state words for this algorithm");
}

const TCompressions64& CompressionsSHA512() {
    static const TCompressions64 sha512(AllSHA512);
    return sha512;
}
