/*
 * Folds a CRC-64 over data with 128-bit carry-less multiplies and writes the unreduced 16-byte
 * remainder to last; fold[k] folds forward by (k + 1) * 16 bytes.
 */
#include "hash/CRC64Fold.h"
#include "hash/CRCFoldX86.h"

// Eight independent 16-byte lanes hide the multiplier's latency.
void CRC64FoldClmul(const uint64_t (*fold)[2], uint64_t reg, const uint8_t* data, std::size_t count,
                    uint8_t last[16]) {
    const uint8_t* p = data;
    const __m128i first = _mm_cvtsi64_si128(static_cast<long long>(reg));
    __m128i acc;
    if (count < 128) {
        acc = _mm_xor_si128(Load128(p), first);
        p += 16;
        count -= 16;
    } else {
        __m128i a[8];
        for (int i = 0; i < 8; ++i)
            a[i] = Load128(p + 16 * i);
        // Only the first lane carries the incoming register.
        a[0] = _mm_xor_si128(a[0], first);
        p += 128;
        count -= 128;
        const __m128i k8 = Constants128(fold[7]);
        for (; count >= 128; p += 128, count -= 128) {
            for (int i = 0; i < 8; ++i)
                a[i] = _mm_xor_si128(Fold128(a[i], k8), Load128(p + 16 * i));
        }
        // Lane i lies 7 - i blocks before the last one.
        acc = a[7];
        // That is why lane i uses fold[6 - i]: lane 0 moves 112 bytes and lane 6 moves 16.
        for (int i = 0; i < 7; ++i)
            acc = _mm_xor_si128(acc, Fold128(a[i], Constants128(fold[6 - i])));
    }
    // Inputs under 128 bytes, and whatever the eight lanes leave over, are folded 16 bytes at a
    // time.
    const __m128i k1 = Constants128(fold[0]);
    for (; count >= 16; p += 16, count -= 16)
        acc = _mm_xor_si128(Fold128(acc, k1), Load128(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(last), acc);
}
