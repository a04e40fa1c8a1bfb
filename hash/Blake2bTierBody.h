// The body of the vector BLAKE2b tier files: the state's four rows in four 256-bit registers, a
// round's four column steps at once, then its four diagonal ones. Included by each tier file
// after <immintrin.h> and, in an anonymous namespace, its rotations Ror24, Ror16 and Ror63 and
// its TMessage (the block's words in a round's order, see below); no include guard, one copy per
// file, all of it internal to that file, so that no instance compiled for one instruction set
// is shared with another.

#include "hash/Blake2bConstants.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace {

// Lane i of a message vector: word Sigma[R][First + 2 * Lane[i]] of the block.
template <std::size_t R, std::size_t First, std::size_t L0, std::size_t L1, std::size_t L2,
          std::size_t L3>
struct TWords {
    static constexpr uint8_t W0 = Blake2bSigma[R][First + 2 * L0];
    static constexpr uint8_t W1 = Blake2bSigma[R][First + 2 * L1];
    static constexpr uint8_t W2 = Blake2bSigma[R][First + 2 * L2];
    static constexpr uint8_t W3 = Blake2bSigma[R][First + 2 * L3];
};

inline __m256i Ror32(__m256i x) {
    return _mm256_shuffle_epi32(x, _MM_SHUFFLE(2, 3, 0, 1));
}

// Half of G on four columns: a += b + m, d = (d ^ a) >>> RD, c += d, b = (b ^ c) >>> RB.
template <__m256i (*RotD)(__m256i), __m256i (*RotB)(__m256i)>
inline void Half(__m256i& a, __m256i& b, __m256i& c, __m256i& d, __m256i m) {
    // b is the last row the step before made, so the message goes in first.
    a = _mm256_add_epi64(_mm256_add_epi64(a, m), b);
    d = RotD(_mm256_xor_si256(d, a));
    c = _mm256_add_epi64(c, d);
    b = RotB(_mm256_xor_si256(b, c));
}

// The diagonals are lined up under b, which stays in place: a, c and d turn instead, and they
// are ready earlier in a step, so the turns overlap b's last operations. Lane j then holds the
// diagonal of a[j - 1], whose message words are those of diagonal j - 1.
template <std::size_t R, class TMessage>
inline void Round(const TMessage& m, __m256i& a, __m256i& b, __m256i& c, __m256i& d) {
    Half<Ror32, Ror24>(a, b, c, d, m.template Words<TWords<R, 0, 0, 1, 2, 3>>());
    Half<Ror16, Ror63>(a, b, c, d, m.template Words<TWords<R, 1, 0, 1, 2, 3>>());
    a = _mm256_permute4x64_epi64(a, _MM_SHUFFLE(2, 1, 0, 3));
    c = _mm256_permute4x64_epi64(c, _MM_SHUFFLE(0, 3, 2, 1));
    d = _mm256_permute4x64_epi64(d, _MM_SHUFFLE(1, 0, 3, 2));
    Half<Ror32, Ror24>(a, b, c, d, m.template Words<TWords<R, 8, 3, 0, 1, 2>>());
    Half<Ror16, Ror63>(a, b, c, d, m.template Words<TWords<R, 9, 3, 0, 1, 2>>());
    a = _mm256_permute4x64_epi64(a, _MM_SHUFFLE(0, 3, 2, 1));
    c = _mm256_permute4x64_epi64(c, _MM_SHUFFLE(2, 1, 0, 3));
    d = _mm256_permute4x64_epi64(d, _MM_SHUFFLE(1, 0, 3, 2));
}

void CompressVector(uint64_t* h, uint64_t* counter, const uint8_t* blocks, std::size_t count,
                    uint64_t increment, bool last) {
    const __m256i iv0 = _mm256_load_si256(reinterpret_cast<const __m256i*>(Blake2bIV));
    const __m256i iv1 = _mm256_load_si256(reinterpret_cast<const __m256i*>(Blake2bIV + 4));
    __m256i h0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h));
    __m256i h1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + 4));
    uint64_t t0 = counter[0], t1 = counter[1];
    const auto f0 = static_cast<long long>(last ? ~uint64_t{0} : 0);
    for (; count != 0; --count, blocks += 128) {
        t0 += increment;
        if (t0 < increment)
            ++t1;
        const TMessage m(blocks);
        __m256i a = h0, b = h1, c = iv0;
        __m256i d = _mm256_xor_si256(
            iv1, _mm256_set_epi64x(0, f0, static_cast<long long>(t1), static_cast<long long>(t0)));
        [&]<std::size_t... R>(std::index_sequence<R...>) {
            (Round<R>(m, a, b, c, d), ...);
        }
        (std::make_index_sequence<12>());
        h0 = _mm256_xor_si256(h0, _mm256_xor_si256(a, c));
        h1 = _mm256_xor_si256(h1, _mm256_xor_si256(b, d));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(h), h0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(h + 4), h1);
    counter[0] = t0;
    counter[1] = t1;
}

} // namespace
