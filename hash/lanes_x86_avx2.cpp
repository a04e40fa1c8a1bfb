#include "hash/HashFastPaths.h"
#include "hash/LaneKernels.h"

#include <immintrin.h>

// Eight lanes in 256-bit registers; rotations are two shifts and an or.

namespace {

struct TVector256 : TLaneLogic<TVector256> {
    static constexpr int Lanes = 8;
    using T = __m256i;

    static T Load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const T*>(p)); }
    static void Store(uint32_t* p, T a) { _mm256_storeu_si256(reinterpret_cast<T*>(p), a); }
    static T Set1(uint32_t k) { return _mm256_set1_epi32(static_cast<int>(k)); }
    static T Add(T a, T b) { return _mm256_add_epi32(a, b); }
    static T Xor(T a, T b) { return _mm256_xor_si256(a, b); }
    static T And(T a, T b) { return _mm256_and_si256(a, b); }
    static T Or(T a, T b) { return _mm256_or_si256(a, b); }
    static T Not(T a) { return _mm256_xor_si256(a, _mm256_set1_epi32(-1)); }
    template <int N>
    static T Rol(T a) {
        return _mm256_or_si256(_mm256_slli_epi32(a, N), _mm256_srli_epi32(a, 32 - N));
    }
    template <int N>
    static T Shr(T a) {
        return _mm256_srli_epi32(a, N);
    }

    // An 8 x 8 transpose of words: r[l] holds eight words of lane l.
    static void Transpose(T* r) {
        T t[8];
        for (int i = 0; i < 8; i += 2) {
            t[i] = _mm256_unpacklo_epi32(r[i], r[i + 1]);
            t[i + 1] = _mm256_unpackhi_epi32(r[i], r[i + 1]);
        }
        // u[4i + m], 128-bit half h: word 4h + m of lanes 4i to 4i + 3.
        T u[8];
        for (int i = 0; i < 8; i += 4) {
            u[i] = _mm256_unpacklo_epi64(t[i], t[i + 2]);
            u[i + 1] = _mm256_unpackhi_epi64(t[i], t[i + 2]);
            u[i + 2] = _mm256_unpacklo_epi64(t[i + 1], t[i + 3]);
            u[i + 3] = _mm256_unpackhi_epi64(t[i + 1], t[i + 3]);
        }
        for (int m = 0; m < 4; ++m) {
            r[m] = _mm256_permute2x128_si256(u[m], u[4 + m], 0x20);
            r[4 + m] = _mm256_permute2x128_si256(u[m], u[4 + m], 0x31);
        }
    }
    template <bool Swap>
    static void LoadWords(T* w, const uint8_t* const* lanes, std::size_t offset) {
        const T swap = _mm256_set_epi32(0x0C0D0E0F, 0x08090A0B, 0x04050607, 0x00010203, 0x0C0D0E0F,
                                        0x08090A0B, 0x04050607, 0x00010203);
        for (int half = 0; half < 2; ++half) {
            T* r = w + 8 * half;
            for (int l = 0; l < 8; ++l) {
                r[l] =
                    _mm256_loadu_si256(reinterpret_cast<const T*>(lanes[l] + offset + 32 * half));
                if constexpr (Swap)
                    r[l] = _mm256_shuffle_epi8(r[l], swap);
            }
            Transpose(r);
        }
    }
    static void LoadWordsLE(T* w, const uint8_t* const* lanes, std::size_t offset) {
        LoadWords<false>(w, lanes, offset);
    }
    static void LoadWordsBE(T* w, const uint8_t* const* lanes, std::size_t offset) {
        LoadWords<true>(w, lanes, offset);
    }
};

} // namespace

void MD5LanesAVX2(uint32_t* state, const uint8_t* const* lanes, std::size_t count) {
    LaneKernels::MD5<TVector256>(state, lanes, count);
}

void SHA1LanesAVX2(uint32_t* state, const uint8_t* const* lanes, std::size_t count) {
    LaneKernels::SHA1<TVector256>(state, lanes, count);
}

void SHA256LanesAVX2(uint32_t* state, const uint8_t* const* lanes, std::size_t count) {
    LaneKernels::SHA256<TVector256>(state, lanes, count);
}
