/*
 * Runs MD5, SHA-1, SHA-256 and BLAKE2b over several messages at once, one per lane, on a word
 * vector written in plain C++: GCC and Clang vector types where the compiler has them, otherwise a
 * struct of words with element-wise operators. TPortableVector supplies the 32-bit operations that
 * the shared LaneKernels templates use, TPortableVector64 supplies the 64-bit ones for BLAKE2b,
 * and the exported functions only instantiate those templates.
 */
#include "hash/LaneDispatch.h"
#include "hash/LaneKernels.h"
#include "hash/WordOps.h"

namespace {

// GCC and Clang lower their generic vectors to whatever registers the build targets (SSE2 on
// any x86-64, NEON on ARM, plain words elsewhere); other compilers get an array of words.
#if defined(__GNUC__)
using TWords = uint32_t __attribute__((vector_size(4 * PortableLanes)));
using TWords64 = uint64_t __attribute__((vector_size(8 * PortableLanes)));
#else
template <class Word>
struct TWordArray {
    Word V[PortableLanes];
    Word& operator[](int i) { return V[i]; }
    Word operator[](int i) const { return V[i]; }
// Each operator comes in two forms: lane by lane against another vector, and against one scalar,
// which shifts by a constant such as a << N need.
#define PORTABLE_LANES_OP(op)                                                                      \
    TWordArray operator op(TWordArray b) const {                                                   \
        TWordArray r;                                                                              \
        for (int i = 0; i < PortableLanes; ++i)                                                    \
            r.V[i] = V[i] op b.V[i];                                                               \
        return r;                                                                                  \
    }                                                                                              \
    TWordArray operator op(Word n) const {                                                         \
        TWordArray r;                                                                              \
        for (int i = 0; i < PortableLanes; ++i)                                                    \
            r.V[i] = V[i] op n;                                                                    \
        return r;                                                                                  \
    }
    PORTABLE_LANES_OP(+)
    PORTABLE_LANES_OP(^)
    PORTABLE_LANES_OP(&)
    PORTABLE_LANES_OP(|)
    PORTABLE_LANES_OP(<<)
    PORTABLE_LANES_OP(>>)
#undef PORTABLE_LANES_OP
};
using TWords = TWordArray<uint32_t>;
using TWords64 = TWordArray<uint64_t>;
#endif

// What the lanes of either word size do alike.
template <class Word, class Words>
struct TPortableWordOps {
    // Every loop here runs over PortableLanes, the same count as the vector width.
    static constexpr int Lanes = PortableLanes;
    using T = Words;

    // Copies native words with no byte-order change; message bytes come in through the LoadWords
    // functions instead.
    static T Load(const Word* p) {
        T r;
        for (int i = 0; i < Lanes; ++i)
            r[i] = p[i];
        return r;
    }
    static void Store(Word* p, T a) {
        for (int i = 0; i < Lanes; ++i)
            p[i] = a[i];
    }
    static T Set1(Word k) {
        T r;
        for (int i = 0; i < Lanes; ++i)
            r[i] = k;
        return r;
    }
    static T Add(T a, T b) { return a + b; }
    static T Xor(T a, T b) { return a ^ b; }
};

struct TPortableVector : TLaneLogic<TPortableVector>, TPortableWordOps<uint32_t, TWords> {
    static T And(T a, T b) { return a & b; }
    static T Or(T a, T b) { return a | b; }
    // The word array defines no operator ~, so NOT is an XOR with all ones.
    static T Not(T a) { return a ^ Set1(~0u); }
    template <int N>
    static T Rol(T a) {
        // N must lie in 1..31, since N = 0 would make the right shift a shift by the full 32 bits.
        return (a << N) | (a >> (32 - N));
    }
    template <int N>
    static T Shr(T a) {
        return a >> N;
    }
    // Transposes the input: w[j] gets word j of the 64-byte block at offset in every lane, so with
    // four lanes w[2][3] is the little-endian word at lanes[3] + offset + 8.
    static void LoadWordsLE(T* w, const uint8_t* const* lanes, std::size_t offset) {
        for (int j = 0; j < 16; ++j)
            for (int l = 0; l < Lanes; ++l)
                w[j][l] = LoadLE32(lanes[l] + offset + 4 * j);
    }
    // The same transpose, reading big-endian words.
    static void LoadWordsBE(T* w, const uint8_t* const* lanes, std::size_t offset) {
        for (int j = 0; j < 16; ++j)
            for (int l = 0; l < Lanes; ++l)
                w[j][l] = LoadBE32(lanes[l] + offset + 4 * j);
    }
};

// At 64 bits only add, XOR and rotate right are offered, with N in 1..63.
struct TPortableVector64 : TPortableWordOps<uint64_t, TWords64> {
    template <int N>
    static T Ror(T a) {
        return (a >> N) | (a << (64 - N));
    }
    // Sixteen 64-bit words make a 128-byte block per lane, read little-endian.
    static void LoadWords(T* w, const uint8_t* const* lanes, std::size_t offset) {
        for (int j = 0; j < 16; ++j)
            for (int l = 0; l < Lanes; ++l)
                w[j][l] = LoadLE64(lanes[l] + offset + 8 * j);
    }
};

} // namespace

void MD5LanesPortable(uint32_t* state, const uint8_t* const* lanes, std::size_t count) {
    LaneKernels::MD5<TPortableVector>(state, lanes, count);
}

void SHA1LanesPortable(uint32_t* state, const uint8_t* const* lanes, std::size_t count) {
    LaneKernels::SHA1<TPortableVector>(state, lanes, count);
}

void SHA256LanesPortable(uint32_t* state, const uint8_t* const* lanes, std::size_t count) {
    LaneKernels::SHA256<TPortableVector>(state, lanes, count);
}

void BLAKE2bLanesPortable(uint64_t* state, uint64_t* counter, const uint64_t* increment,
                          const uint64_t* last, const uint8_t* const* lanes, std::size_t count) {
    LaneKernels::BLAKE2b<TPortableVector64>(state, counter, increment, last, lanes, count);
}
