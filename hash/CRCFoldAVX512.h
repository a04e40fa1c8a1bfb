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
