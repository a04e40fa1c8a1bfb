/*
 * Computes a 32-bit CRC with 512-bit carry-less folding, the same scheme as the CRC-64 routine,
 * then hands the folded 16-byte value and the bytes left over to FinishBlocks and returns its
 * result; state.Fold[k] folds forward by (k + 1) * 16 bytes.
 */
#include "hash/CRCFold.h"
#include "hash/CRCFoldAVX512.h"
#include "hash/CRCFoldX86.h"

// Four 64-byte accumulators; each 512-bit multiply folds four lanes at once.
uint32_t CRCFoldVpclmul(const CRCState& state, uint32_t reg, const uint8_t* data, size_t count) {
    const uint8_t* p = data;
    const __m128i first = _mm_cvtsi32_si128(static_cast<int>(reg));
    // Under 64 bytes, the first 16 bytes XORed with the register go straight to FinishBlocks; for
    // count 48 it gets the 32 bytes that follow.
    if (count < 64)
        return FinishBlocks(state, _mm_xor_si128(Load128(p), first), p + 16, count - 16);

    __m512i acc;
    if (count >= 256) {
        __m512i a0 = _mm512_xor_si512(Load512(p), _mm512_zextsi128_si512(first));
        __m512i a1 = Load512(p + 64);
        __m512i a2 = Load512(p + 128);
        __m512i a3 = Load512(p + 192);
        p += 256;
        count -= 256;
        const __m512i k16 = Constants512(state.Fold[15]);
        for (; count >= 256; p += 256, count -= 256) {
            a0 = Fold512(a0, k16, Load512(p));
            a1 = Fold512(a1, k16, Load512(p + 64));
            a2 = Fold512(a2, k16, Load512(p + 128));
            a3 = Fold512(a3, k16, Load512(p + 192));
        }
        acc = Fold512(a2, Constants512(state.Fold[3]),
                      Fold512(a1, Constants512(state.Fold[7]),
                              Fold512(a0, Constants512(state.Fold[11]), a3)));
    } else {
        acc = _mm512_xor_si512(Load512(p), _mm512_zextsi128_si512(first));
        p += 64;
        count -= 64;
    }

    const __m512i k4 = Constants512(state.Fold[3]);
    for (; count >= 64; p += 64, count -= 64)
        acc = Fold512(acc, k4, Load512(p));
    // Fewer than 64 bytes remain here, and they are passed on with the narrowed accumulator.
    return FinishBlocks(state, Narrow512(state.Fold, acc), p, count);
}
