/*
 * Compresses BLAKE2b blocks in portable C++: for each 128-byte block the 128-bit counter advances,
 * a sixteen-word working vector is seeded from h, the IV, the counter and the last flag, twelve
 * rounds of G mix in message words chosen by the sigma table, and the result is folded back into
 * h.
 */
#include "hash/BLAKE2b.h"
#include "hash/Blake2bConstants.h"
#include "hash/WordOps.h"

#include <utility>

namespace {

// Mixes four state words with two message words, rotating by 32, 24, 16 and 63.
inline void G(uint64_t& a, uint64_t& b, uint64_t& c, uint64_t& d, uint64_t x, uint64_t y) {
    a += b + x;
    d = Ror(d ^ a, 32);
    c += d;
    b = Ror(b ^ c, 24);
    a += b + y;
    d = Ror(d ^ a, 16);
    c += d;
    b = Ror(b ^ c, 63);
}

template <std::size_t R>
inline void Round(const uint64_t* m, uint64_t& v0, uint64_t& v1, uint64_t& v2, uint64_t& v3,
                  uint64_t& v4, uint64_t& v5, uint64_t& v6, uint64_t& v7, uint64_t& v8,
                  uint64_t& v9, uint64_t& v10, uint64_t& v11, uint64_t& v12, uint64_t& v13,
                  uint64_t& v14, uint64_t& v15) {
    constexpr const uint8_t* s = Blake2bSigma[R];
    G(v0, v4, v8, v12, m[s[0]], m[s[1]]);
    G(v1, v5, v9, v13, m[s[2]], m[s[3]]);
    G(v2, v6, v10, v14, m[s[4]], m[s[5]]);
    G(v3, v7, v11, v15, m[s[6]], m[s[7]]);
    // The first four calls mix the columns of the 4x4 state, and these four mix its diagonals.
    G(v0, v5, v10, v15, m[s[8]], m[s[9]]);
    G(v1, v6, v11, v12, m[s[10]], m[s[11]]);
    G(v2, v7, v8, v13, m[s[12]], m[s[13]]);
    G(v3, v4, v9, v14, m[s[14]], m[s[15]]);
}

} // namespace

void BLAKE2bCompressPortable(uint64_t* h, uint64_t* counter, const uint8_t* blocks,
                             std::size_t count, uint64_t increment, bool last) {
    for (; count != 0; --count, blocks += 128) {
        // counter is a 128-bit count, low word first: if adding increment wraps the low word, the
        // result is below increment (2^64 - 64 plus 128 leaves 64), and the carry goes into the
        // high word.
        counter[0] += increment;
        if (counter[0] < increment)
            ++counter[1];
        uint64_t m[16];
        for (int i = 0; i < 16; ++i)
            m[i] = LoadLE64(blocks + 8 * i);
        uint64_t v0 = h[0], v1 = h[1], v2 = h[2], v3 = h[3], v4 = h[4], v5 = h[5], v6 = h[6],
                 v7 = h[7];
        uint64_t v8 = Blake2bIV[0], v9 = Blake2bIV[1], v10 = Blake2bIV[2], v11 = Blake2bIV[3];
        uint64_t v12 = Blake2bIV[4] ^ counter[0], v13 = Blake2bIV[5] ^ counter[1];
        // Inverting this word marks the final block.
        uint64_t v14 = last ? ~Blake2bIV[6] : Blake2bIV[6], v15 = Blake2bIV[7];
        // Unrolled, so that every message word is read from a fixed place.
        [&]<std::size_t... R>(std::index_sequence<R...>) {
            (Round<R>(m, v0, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13, v14, v15),
             ...);
        }
        (std::make_index_sequence<12>());
        // Feed-forward: each chain word takes in both halves of the working vector.
        h[0] ^= v0 ^ v8;
        h[1] ^= v1 ^ v9;
        h[2] ^= v2 ^ v10;
        h[3] ^= v3 ^ v11;
        h[4] ^= v4 ^ v12;
        h[5] ^= v5 ^ v13;
        h[6] ^= v6 ^ v14;
        h[7] ^= v7 ^ v15;
    }
}
