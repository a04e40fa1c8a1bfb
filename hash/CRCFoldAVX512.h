#pragma once

// 512-bit folding steps shared by the AVX-512 CRC kernels. Included only by files compiled for
// AVX-512 and VPCLMULQDQ, after CRCFoldX86.h.

#include "hash/CRCFoldX86.h"

// GCC 12's AVX-512 headers fill "don't care" operands from a self-initialised variable, which
// its own flow analysis then reports at every use.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

inline __m512i Load512(const uint8_t* p) {
    return _mm512_loadu_si512(p);
}

inline __m512i Constants512(const uint64_t (&pair)[2]) {
    const __m512i v = _mm512_zextsi128_si512(Constants128(pair));
    return _mm512_shuffle_i64x2(v, v, 0x00);
}

// Every 128-bit lane moved forward by the distance of its constants, plus the next data.
inline __m512i Fold512(__m512i acc, __m512i k, __m512i data) {
    return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(acc, k, 0x00),
                                     _mm512_clmulepi64_epi128(acc, k, 0x11), data, 0x96);
}

// The four lanes folded onto the last one; fold holds the folding constants, as CRCState::Fold.
inline __m128i Narrow512(const uint64_t (*fold)[2], __m512i acc) {
    __m512i k = _mm512_setzero_si512();
    k = _mm512_inserti32x4(k, Constants128(fold[2]), 0);
    k = _mm512_inserti32x4(k, Constants128(fold[1]), 1);
    k = _mm512_inserti32x4(k, Constants128(fold[0]), 2);
    const __m512i t = Fold512(acc, k, _mm512_maskz_mov_epi64(0xC0, acc));
    const __m512i halves = _mm512_xor_si512(t, _mm512_shuffle_i64x2(t, t, 0x4E));
    return _mm512_castsi512_si128(
        _mm512_xor_si512(halves, _mm512_shuffle_i64x2(halves, halves, 0xB1)));
}
