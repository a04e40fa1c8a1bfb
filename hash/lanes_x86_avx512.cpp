/*
 * Sixteen-lane SIMD entry points for MD5, SHA-1 and SHA-256, plus an eight-lane BLAKE2b, built on
 * AVX-512. They mirror the AVX2 file's structure. TVector512 gives the 32-bit kernels native
 * rotates and ternary-logic round functions, driven by truth tables from LaneTruth. Its loaders
 * transpose sixteen 64-byte blocks so that vector k holds word k of every lane. TVector512x64 does
 * the same for BLAKE2b's 128-byte blocks, with 64-bit words.
 */
#include "hash/HashFastPaths.h"
#include "hash/LaneKernels.h"

// GCC 12's unmasked 512-bit shuffles and rotations start from a deliberately undefined
// register, which its own uninitialised-use warning then reports inside the intrinsics header.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <immintrin.h>

// Sixteen lanes in 512-bit registers: rotations are single instructions and every three-input
// function of the rounds is one ternary-logic instruction.

namespace {

// Unlike the AVX2 type it has no CRTP base and defines every round function itself, each as a
// single instruction.
struct TVector512 {
    static constexpr int Lanes = 16;
    using T = __m512i;

    static T Load(const uint32_t* p) { return _mm512_loadu_si512(p); }
    static void Store(uint32_t* p, T a) { _mm512_storeu_si512(p, a); }
    static T Set1(uint32_t k) { return _mm512_set1_epi32(static_cast<int>(k)); }
    static T Add(T a, T b) { return _mm512_add_epi32(a, b); }
    static T Xor(T a, T b) { return _mm512_xor_si512(a, b); }
    template <int N>
    static T Rol(T a) {
        return _mm512_rol_epi32(a, N);
    }
    template <int N>
    static T Shr(T a) {
        return _mm512_srli_epi32(a, N);
    }
    // Table is an 8-bit truth table: for each bit position, the bits of a, b and c form an index
    // from 0 to 7 (a is the high bit), and the result bit is that bit of Table.
    template <uint8_t Table>
    static T Logic(T a, T b, T c) {
        return _mm512_ternarylogic_epi32(a, b, c, Table);
    }
    static T Md5F(T b, T c, T d) { return Logic<LaneTruth::Md5F>(b, c, d); }
    static T Md5G(T b, T c, T d) { return Logic<LaneTruth::Md5G>(b, c, d); }
    static T Md5H(T b, T c, T d) { return Logic<LaneTruth::Md5H>(b, c, d); }
    static T Md5I(T b, T c, T d) { return Logic<LaneTruth::Md5I>(b, c, d); }
    static T Ch(T e, T f, T g) { return Logic<LaneTruth::Ch>(e, f, g); }
    static T Maj(T a, T b, T c) { return Logic<LaneTruth::Maj>(a, b, c); }
    static T Parity(T b, T c, T d) { return Logic<LaneTruth::Parity>(b, c, d); }
    // Three-way xor is three-input parity, so it reuses the Parity table, and argument order makes
    // no difference.
    static T Xor3(T a, T b, T c) { return Logic<LaneTruth::Parity>(a, b, c); }

    // A 16 x 16 transpose of words: rows are the lanes' blocks, columns the message words.
    static void Transpose(T* r) {
        T t[16];
        for (int i = 0; i < 16; i += 2) {
            // As in the AVX2 transpose, but across four 128-bit parts: in part c, the lo unpack
            // holds words 4c and 4c + 1 of lanes i and i + 1, and the hi unpack holds words 4c + 2
            // and 4c + 3.
            t[i] = _mm512_unpacklo_epi32(r[i], r[i + 1]);
            t[i + 1] = _mm512_unpackhi_epi32(r[i], r[i + 1]);
        }
        // u[4i + m], 128-bit part c: word 4c + m of lanes 4i to 4i + 3.
        T u[16];
        for (int i = 0; i < 16; i += 4) {
            u[i] = _mm512_unpacklo_epi64(t[i], t[i + 2]);
            u[i + 1] = _mm512_unpackhi_epi64(t[i], t[i + 2]);
            u[i + 2] = _mm512_unpacklo_epi64(t[i + 1], t[i + 3]);
            u[i + 3] = _mm512_unpackhi_epi64(t[i + 1], t[i + 3]);
        }
        for (int m = 0; m < 4; ++m) {
            // Immediate 0x44 takes parts 0 and 1 of each operand and 0xEE takes parts 2 and 3. So
            // v0 holds word m then word 4 + m of lanes 0-3, followed by the same two words of
            // lanes 4-7; v1 holds words 8 + m and 12 + m.
            const T v0 = _mm512_shuffle_i32x4(u[m], u[4 + m], 0x44);
            const T v1 = _mm512_shuffle_i32x4(u[m], u[4 + m], 0xEE);
            const T v2 = _mm512_shuffle_i32x4(u[8 + m], u[12 + m], 0x44);
            const T v3 = _mm512_shuffle_i32x4(u[8 + m], u[12 + m], 0xEE);
            // Immediate 0x88 keeps the even parts of both operands and 0xDD the odd ones. So r[m]
            // is word m of lanes 0-3, 4-7, 8-11 and 12-15 in order, and r[k] ends as word k of all
            // sixteen lanes.
            r[m] = _mm512_shuffle_i32x4(v0, v2, 0x88);
            r[4 + m] = _mm512_shuffle_i32x4(v0, v2, 0xDD);
            r[8 + m] = _mm512_shuffle_i32x4(v1, v3, 0x88);
            r[12 + m] = _mm512_shuffle_i32x4(v1, v3, 0xDD);
        }
    }
    // Reads 64 bytes from each of the sixteen lane pointers at offset, one row per lane, and
    // transposes the rows in place in w.
    static void LoadWordsLE(T* w, const uint8_t* const* lanes, std::size_t offset) {
        for (int l = 0; l < 16; ++l)
            w[l] = _mm512_loadu_si512(lanes[l] + offset);
        Transpose(w);
    }
    static void LoadWordsBE(T* w, const uint8_t* const* lanes, std::size_t offset) {
        // set4 repeats the four-word pattern in every 128-bit part, because shuffle_epi8 indexes
        // only within a part; each row is shuffled before the transpose.
        const T swap = _mm512_set4_epi32(0x0C0D0E0F, 0x08090A0B, 0x04050607, 0x00010203);
        for (int l = 0; l < 16; ++l)
            w[l] = _mm512_shuffle_epi8(_mm512_loadu_si512(lanes[l] + offset), swap);
        Transpose(w);
    }
};

// BLAKE2b's eight lanes, one 64-bit word each, with one-instruction rotations.
struct TVector512x64 {
    // Eight 64-bit lanes; ror_epi64 accepts any N, so unlike the AVX2 type there are no special
    // cases.
    static constexpr int Lanes = 8;
    using T = __m512i;

    static T Load(const uint64_t* p) { return _mm512_loadu_si512(p); }
    static void Store(uint64_t* p, T a) { _mm512_storeu_si512(p, a); }
    static T Set1(uint64_t k) { return _mm512_set1_epi64(static_cast<long long>(k)); }
    static T Add(T a, T b) { return _mm512_add_epi64(a, b); }
    static T Xor(T a, T b) { return _mm512_xor_si512(a, b); }
    template <int N>
    static T Ror(T a) {
        return _mm512_ror_epi64(a, N);
    }
    // Two 8 x 8 transposes of 64-bit words, one per half of the block.
    static void LoadWords(T* w, const uint8_t* const* lanes, std::size_t offset) {
        // Each lane contributes 128 bytes; half h reads bytes 64h to 64h + 63, which are words 8h
        // to 8h + 7.
        for (int half = 0; half < 2; ++half) {
            T t[8];
            for (int l = 0; l < 8; l += 2) {
                const T a = _mm512_loadu_si512(lanes[l] + offset + 64 * half);
                const T b = _mm512_loadu_si512(lanes[l + 1] + offset + 64 * half);
                // 128-bit part c: word 2c (lo) or 2c + 1 (hi) of lanes l and l + 1.
                t[l] = _mm512_unpacklo_epi64(a, b);
                t[l + 1] = _mm512_unpackhi_epi64(a, b);
            }
            for (int p = 0; p < 2; ++p) {
                // With p = 0, u0 holds words 0 and 2 of lanes 0-1 and then of lanes 2-3, and u1
                // holds words 4 and 6; p = 1 does the same for words 1, 3, 5 and 7.
                const T u0 = _mm512_shuffle_i64x2(t[p], t[2 + p], 0x44);
                const T u1 = _mm512_shuffle_i64x2(t[p], t[2 + p], 0xEE);
                const T u2 = _mm512_shuffle_i64x2(t[4 + p], t[6 + p], 0x44);
                const T u3 = _mm512_shuffle_i64x2(t[4 + p], t[6 + p], 0xEE);
                // Writing at a stride of two puts even words from p = 0 and odd words from p = 1
                // into place, so w[8 * half + p + 2j] is word 8 * half + p + 2j of every lane.
                T* r = w + 8 * half + p;
                // As in the 32-bit transpose, 0x88 keeps even 128-bit parts and 0xDD odd ones,
                // which joins lanes 0-1, 2-3, 4-5 and 6-7 into one vector per word.
                r[0] = _mm512_shuffle_i64x2(u0, u2, 0x88);
                r[2] = _mm512_shuffle_i64x2(u0, u2, 0xDD);
                r[4] = _mm512_shuffle_i64x2(u1, u3, 0x88);
                r[6] = _mm512_shuffle_i64x2(u1, u3, 0xDD);
            }
        }
    }
};

} // namespace

// These wrappers match the AVX2 ones but use sixteen lanes, so the loaders read lanes[0] to
// lanes[15].
void MD5LanesAVX512(uint32_t* state, const uint8_t* const* lanes, std::size_t count) {
    LaneKernels::MD5<TVector512>(state, lanes, count);
}

void SHA1LanesAVX512(uint32_t* state, const uint8_t* const* lanes, std::size_t count) {
    LaneKernels::SHA1<TVector512>(state, lanes, count);
}

void SHA256LanesAVX512(uint32_t* state, const uint8_t* const* lanes, std::size_t count) {
    LaneKernels::SHA256<TVector512>(state, lanes, count);
}

void BLAKE2bLanesAVX512(uint64_t* state, uint64_t* counter, const uint64_t* increment,
                        const uint64_t* last, const uint8_t* const* lanes, std::size_t count) {
    LaneKernels::BLAKE2b<TVector512x64>(state, counter, increment, last, lanes, count);
}
