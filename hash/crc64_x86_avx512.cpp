/*
 * Folds a CRC-64 over data with 512-bit carry-less multiplies and leaves the unreduced 16-byte
 * remainder in last. fold[k] folds a value forward by (k + 1) * 16 bytes: fold[0] by 16, fold[3]
 * by 64 and fold[15] by 256.
 */
#include "hash/CRC64Fold.h"
#include "hash/CRCFoldAVX512.h"
#include "hash/CRCFoldX86.h"

// Four 64-byte accumulators; each 512-bit multiply folds four lanes at once.
void CRC64FoldVpclmul(const uint64_t (*fold)[2], uint64_t reg, const uint8_t* data,
                      std::size_t count, uint8_t last[16]) {
    const uint8_t* p = data;
    // The incoming register is XORed into the low bits of the first 16 bytes, so count must be at
    // least 16.
    const __m128i first = _mm_cvtsi64_si128(static_cast<long long>(reg));
    __m128i acc;
    if (count < 64) {
        acc = _mm_xor_si128(Load128(p), first);
        p += 16;
        count -= 16;
    } else {
        __m512i wide;
        if (count >= 256) {
            __m512i a0 = _mm512_xor_si512(Load512(p), _mm512_zextsi128_si512(first));
            __m512i a1 = Load512(p + 64);
            __m512i a2 = Load512(p + 128);
            __m512i a3 = Load512(p + 192);
            p += 256;
            count -= 256;
            const __m512i k16 = Constants512(fold[15]);
            for (; count >= 256; p += 256, count -= 256) {
                a0 = Fold512(a0, k16, Load512(p));
                a1 = Fold512(a1, k16, Load512(p + 64));
                a2 = Fold512(a2, k16, Load512(p + 128));
                a3 = Fold512(a3, k16, Load512(p + 192));
            }
            // Folds a0 forward 192 bytes, a1 128 and a2 64 onto a3, leaving one 64-byte
            // accumulator.
            wide = Fold512(
                a2, Constants512(fold[3]),
                Fold512(a1, Constants512(fold[7]), Fold512(a0, Constants512(fold[11]), a3)));
        } else {
            wide = _mm512_xor_si512(Load512(p), _mm512_zextsi128_si512(first));
            p += 64;
            count -= 64;
        }
        const __m512i k4 = Constants512(fold[3]);
        for (; count >= 64; p += 64, count -= 64)
            wide = Fold512(wide, k4, Load512(p));
        // With count 96, for example, the 64-byte load leaves 32 bytes, Narrow512 turns the four
        // lanes into one 128-bit value, and the 16-byte loop below takes the remaining two blocks.
        acc = Narrow512(fold, wide);
    }
    const __m128i k1 = Constants128(fold[0]);
    for (; count >= 16; p += 16, count -= 16)
        acc = _mm_xor_si128(Fold128(acc, k1), Load128(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(last), acc);
}
