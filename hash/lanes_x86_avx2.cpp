/*
 * Eight-lane SIMD entry points for MD5, SHA-1, SHA-256 and BLAKE2b, built on AVX2. TVector256
 * supplies the 32-bit operations the shared kernel templates in LaneKernels need, and
 * TVector256x64 supplies the 64-bit ones BLAKE2b needs. Each lane is one message with its own
 * block pointer. The loaders transpose the lanes' blocks so that vector k holds message word k of
 * every lane, with lane l in element l. The four exported functions do nothing but pick a kernel
 * template and a vector type.
 */
#include "hash/HashFastPaths.h"
#include "hash/LaneKernels.h"

#include <immintrin.h>

// Eight lanes in 256-bit registers; rotations are two shifts and an or.

namespace {

// Eight independent 32-bit lanes, one per vector element; loads and stores are unaligned, so state
// and block pointers need no 32-byte alignment.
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
    // AVX2 has no vector NOT, so the value is xored with all ones.
    static T Not(T a) { return _mm256_xor_si256(a, _mm256_set1_epi32(-1)); }
    template <int N>
    static T Rol(T a) {
        // A left shift by N or'd with a right shift by 32 - N; for N = 8 a word 0x12345678 becomes
        // 0x34567812. Immediate shift counts above 31 give zero, so N = 0 returns a unchanged.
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
            // Within each 128-bit half, the lo unpack interleaves words 0 and 1 (or 4 and 5) of
            // lanes i and i + 1, and the hi unpack does the same for words 2 and 3 (or 6 and 7).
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
            // Immediate 0x20 joins the low halves of both operands and 0x31 joins the high halves,
            // so r[m] gets word m of lanes 0-3 followed by lanes 4-7, and r[4 + m] gets word 4 +
            // m; after this, r[k] is word k of every lane.
            r[m] = _mm256_permute2x128_si256(u[m], u[4 + m], 0x20);
            r[4 + m] = _mm256_permute2x128_si256(u[m], u[4 + m], 0x31);
        }
    }
    // Reads 64 bytes from each of the eight lane pointers at offset, 32 bytes per half, and leaves
    // words 0-15 of the block in w[0] to w[15]; w must have room for sixteen vectors. With Swap
    // set, each row passes through the byte shuffle before the transpose.
    template <bool Swap>
    static void LoadWords(T* w, const uint8_t* const* lanes, std::size_t offset) {
        const T swap = _mm256_set_epi32(0x0C0D0E0F, 0x08090A0B, 0x04050607, 0x00010203, 0x0C0D0E0F,
                                        0x08090A0B, 0x04050607, 0x00010203);
        for (int half = 0; half < 2; ++half) {
            // The transpose works in place on eight rows, so the first half's words land in
            // w[0..7] and the second half's in w[8..15].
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
    // The two loaders differ only in the Swap flag: LE takes words in memory order, while BE
    // byte-shuffles every word first.
    static void LoadWordsLE(T* w, const uint8_t* const* lanes, std::size_t offset) {
        LoadWords<false>(w, lanes, offset);
    }
    static void LoadWordsBE(T* w, const uint8_t* const* lanes, std::size_t offset) {
        LoadWords<true>(w, lanes, offset);
    }
};

// BLAKE2b's four lanes, one 64-bit word each: the rotations by whole bytes are byte shuffles,
// the one by 63 an add and a shift.
struct TVector256x64 {
    // Four lanes, each holding one 64-bit word per element; this type has no base class and no
    // 32-bit operations.
    static constexpr int Lanes = 4;
    using T = __m256i;

    static T Load(const uint64_t* p) { return _mm256_loadu_si256(reinterpret_cast<const T*>(p)); }
    static void Store(uint64_t* p, T a) { _mm256_storeu_si256(reinterpret_cast<T*>(p), a); }
    static T Set1(uint64_t k) { return _mm256_set1_epi64x(static_cast<long long>(k)); }
    static T Add(T a, T b) { return _mm256_add_epi64(a, b); }
    static T Xor(T a, T b) { return _mm256_xor_si256(a, b); }
    template <int N>
    static T Ror(T a) {
        // Swapping the two 32-bit halves of each 64-bit element is the same as rotating it by 32.
        if constexpr (N == 32) {
            return _mm256_shuffle_epi32(a, _MM_SHUFFLE(2, 3, 0, 1));
        } else if constexpr (N == 24) {
            // shuffle_epi8 indexes bytes only within each 128-bit half, which is why the table
            // repeats once per half.
            const T bytes = _mm256_setr_epi8(3, 4, 5, 6, 7, 0, 1, 2, 11, 12, 13, 14, 15, 8, 9, 10,
                                             3, 4, 5, 6, 7, 0, 1, 2, 11, 12, 13, 14, 15, 8, 9, 10);
            return _mm256_shuffle_epi8(a, bytes);
        } else if constexpr (N == 16) {
            const T bytes = _mm256_setr_epi8(2, 3, 4, 5, 6, 7, 0, 1, 10, 11, 12, 13, 14, 15, 8, 9,
                                             2, 3, 4, 5, 6, 7, 0, 1, 10, 11, 12, 13, 14, 15, 8, 9);
            return _mm256_shuffle_epi8(a, bytes);
        } else {
            // Only the amounts 32, 24, 16 and 63 have code, so any other N fails to compile.
            static_assert(N == 63);
            // a + a is a left shift by one, and the right shift by 63 moves the dropped top bit
            // down to bit 0; the two never overlap, so the xor acts as an or. For
            // 0x8000000000000001 this gives 0x2 ^ 0x1 = 0x3.
            return _mm256_xor_si256(_mm256_srli_epi64(a, 63), _mm256_add_epi64(a, a));
        }
    }
    // Four 4 x 4 transposes of 64-bit words: w[4g + k] holds word 4g + k of every lane.
    static void LoadWords(T* w, const uint8_t* const* lanes, std::size_t offset) {
        // Each group g reads 32 bytes per lane at offset + 32g, so 128 bytes per lane in total; w
        // must hold sixteen vectors. No byte shuffle is applied, so words keep their little-endian
        // memory order.
        for (int g = 0; g < 4; ++g) {
            T r[4];
            for (int l = 0; l < 4; ++l)
                r[l] = _mm256_loadu_si256(reinterpret_cast<const T*>(lanes[l] + offset + 32 * g));
            // In each 128-bit half, t0 holds word 4g (low half) or 4g + 2 (high half) of lanes 0
            // and 1, and t1 holds the odd words 4g + 1 and 4g + 3.
            const T t0 = _mm256_unpacklo_epi64(r[0], r[1]), t1 = _mm256_unpackhi_epi64(r[0], r[1]);
            const T t2 = _mm256_unpacklo_epi64(r[2], r[3]), t3 = _mm256_unpackhi_epi64(r[2], r[3]);
            // The 0x20 immediate joins the low halves, giving word 4g of lanes 0-3 in order; 0x31
            // joins the high halves, giving word 4g + 2.
            w[4 * g] = _mm256_permute2x128_si256(t0, t2, 0x20);
            w[4 * g + 1] = _mm256_permute2x128_si256(t1, t3, 0x20);
            w[4 * g + 2] = _mm256_permute2x128_si256(t0, t2, 0x31);
            w[4 * g + 3] = _mm256_permute2x128_si256(t1, t3, 0x31);
        }
    }
};

} // namespace

// Each wrapper forwards its arguments unchanged to a LaneKernels template using the eight-lane
// type; the loaders of that type read lanes[0] to lanes[7].
void MD5LanesAVX2(uint32_t* state, const uint8_t* const* lanes, std::size_t count) {
    LaneKernels::MD5<TVector256>(state, lanes, count);
}

void SHA1LanesAVX2(uint32_t* state, const uint8_t* const* lanes, std::size_t count) {
    LaneKernels::SHA1<TVector256>(state, lanes, count);
}

void SHA256LanesAVX2(uint32_t* state, const uint8_t* const* lanes, std::size_t count) {
    LaneKernels::SHA256<TVector256>(state, lanes, count);
}

// BLAKE2b uses the four-lane 64-bit type instead, and all six pointers and the count are passed
// through untouched.
void BLAKE2bLanesAVX2(uint64_t* state, uint64_t* counter, const uint64_t* increment,
                      const uint64_t* last, const uint8_t* const* lanes, std::size_t count) {
    LaneKernels::BLAKE2b<TVector256x64>(state, counter, increment, last, lanes, count);
}
