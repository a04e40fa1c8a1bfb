/*
 * Absorbs whole blocks into a 25-word Keccak state. The first Rate words of each block, read
 * little-endian, are XORed into the state in index order, and the state then goes through 24
 * rounds of theta, rho, pi, chi and iota. The state lives in 25 local lanes for the whole call and
 * is written back once at the end. KeccakAbsorb maps a rate in bytes to the template instance.
 * Nothing here pads or squeezes: count whole blocks must lie at the pointer given.
 */
#pragma once

// Internal to the engine: the Keccak-f[1600] absorption that every SHA-3 path compiles with its
// own instruction set. Everything here has internal linkage, so a tier's copy never stands in for
// the portable one at link time.
//
// Lanes are named a<x><y> for the lane at column x, row y (state index x + 5y). The rounds are
// unrolled in pairs, from a to e and back, with rho and pi folded into the loads of each row.

#include <cstddef>
#include <cstdint>

namespace {

// One constant per round, XORed into lane 00 alone after chi. Entry round of each pair serves the
// a-to-e half, and round + 1 serves the e-to-a half.
alignas(64) constexpr uint64_t KeccakRC[24] = {
    0x0000000000000001u, 0x0000000000008082u, 0x800000000000808Au, 0x8000000080008000u,
    0x000000000000808Bu, 0x0000000080000001u, 0x8000000080008081u, 0x8000000000008009u,
    0x000000000000008Au, 0x0000000000000088u, 0x0000000080008009u, 0x000000008000000Au,
    0x000000008000808Bu, 0x800000000000008Bu, 0x8000000000008089u, 0x8000000000008003u,
    0x8000000000008002u, 0x8000000000000080u, 0x000000000000800Au, 0x800000008000000Au,
    0x8000000080008081u, 0x8000000000008080u, 0x0000000080000001u, 0x8000000080008008u,
};

// n must be 1 to 63, since a shift by 64 is undefined; every rotation in this file uses 1 to 62.
inline uint64_t Rotl64(uint64_t x, int n) {
    return (x << n) | (x >> (64 - n));
}

// Complement of a ANDed with b: the chi term, with a the lane one column on and b the lane two
// columns on.
inline uint64_t AndNot(uint64_t a, uint64_t b) {
    return ~a & b;
}

// Written out so that compilers see one load.
inline uint64_t LoadLE64(const uint8_t* p) {
    // Byte 0 is the least significant, so the result does not depend on the host's byte order, and
    // p needs no alignment.
    return uint64_t(p[0]) | uint64_t(p[1]) << 8 | uint64_t(p[2]) << 16 | uint64_t(p[3]) << 24 |
           uint64_t(p[4]) << 32 | uint64_t(p[5]) << 40 | uint64_t(p[6]) << 48 |
           uint64_t(p[7]) << 56;
}

// XORs each of count blocks of Rate words into the state and permutes it.
template <std::size_t Rate>
void KeccakAbsorbRate(uint64_t* state, const uint8_t* p, std::size_t count) {
    // Lanes are copied into locals so that they can stay in registers across all blocks. State
    // index x + 5y becomes a<x><y>, so state[7] is a21 (x 2, y 1).
    uint64_t a00 = state[0];
    uint64_t a10 = state[1];
    uint64_t a20 = state[2];
    uint64_t a30 = state[3];
    uint64_t a40 = state[4];
    uint64_t a01 = state[5];
    uint64_t a11 = state[6];
    uint64_t a21 = state[7];
    uint64_t a31 = state[8];
    uint64_t a41 = state[9];
    uint64_t a02 = state[10];
    uint64_t a12 = state[11];
    uint64_t a22 = state[12];
    uint64_t a32 = state[13];
    uint64_t a42 = state[14];
    uint64_t a03 = state[15];
    uint64_t a13 = state[16];
    uint64_t a23 = state[17];
    uint64_t a33 = state[18];
    uint64_t a43 = state[19];
    uint64_t a04 = state[20];
    uint64_t a14 = state[21];
    uint64_t a24 = state[22];
    uint64_t a34 = state[23];
    uint64_t a44 = state[24];
    // The e lanes hold the state after the even round of each pair; the odd round turns them back
    // into a, so neither set is ever copied.
    uint64_t e00, e10, e20, e30, e40, e01, e11, e21, e31, e41, e02, e12, e22;
    uint64_t e32, e42, e03, e13, e23, e33, e43, e04, e14, e24, e34, e44;
    // c holds theta's column parities, d the value each column XORs into its lanes, and b one row
    // after rho and pi, before chi.
    uint64_t c0, c1, c2, c3, c4, d0, d1, d2, d3, d4, b0, b1, b2, b3, b4;
    // One pass per block, stepping 8 * Rate bytes; with count 0 the state is written back
    // unchanged.
    for (; count != 0; --count, p += 8 * Rate) {
        // Words 0 to 8 are XORed in for every rate, as 9 is the smallest one dispatched.
        a00 ^= LoadLE64(p + 0);
        a10 ^= LoadLE64(p + 8);
        a20 ^= LoadLE64(p + 16);
        a30 ^= LoadLE64(p + 24);
        a40 ^= LoadLE64(p + 32);
        a01 ^= LoadLE64(p + 40);
        a11 ^= LoadLE64(p + 48);
        a21 ^= LoadLE64(p + 56);
        a31 ^= LoadLE64(p + 64);
        // Word k is XORed in only when Rate > k, decided at compile time. For Rate 17, words 0 to
        // 16 go in (bytes 0 to 135), the last landing in a13.
        if constexpr (Rate > 9)
            a41 ^= LoadLE64(p + 72);
        if constexpr (Rate > 10)
            a02 ^= LoadLE64(p + 80);
        if constexpr (Rate > 11)
            a12 ^= LoadLE64(p + 88);
        if constexpr (Rate > 12)
            a22 ^= LoadLE64(p + 96);
        if constexpr (Rate > 13)
            a32 ^= LoadLE64(p + 104);
        if constexpr (Rate > 14)
            a42 ^= LoadLE64(p + 112);
        if constexpr (Rate > 15)
            a03 ^= LoadLE64(p + 120);
        if constexpr (Rate > 16)
            a13 ^= LoadLE64(p + 128);
        if constexpr (Rate > 17)
            a23 ^= LoadLE64(p + 136);
        if constexpr (Rate > 18)
            a33 ^= LoadLE64(p + 144);
        if constexpr (Rate > 19)
            a43 ^= LoadLE64(p + 152);
        if constexpr (Rate > 20)
            a04 ^= LoadLE64(p + 160);
        // Two rounds per pass, so 12 passes cover the 24 rounds.
        for (int round = 0; round < 24; round += 2) {
            c0 = a00 ^ a01 ^ a02 ^ a03 ^ a04;
            c1 = a10 ^ a11 ^ a12 ^ a13 ^ a14;
            c2 = a20 ^ a21 ^ a22 ^ a23 ^ a24;
            c3 = a30 ^ a31 ^ a32 ^ a33 ^ a34;
            c4 = a40 ^ a41 ^ a42 ^ a43 ^ a44;
            // Column x gets c[x - 1] XOR c[x + 1] rotated by 1, with indices taken mod 5: d0 takes
            // c4 and c1.
            d0 = c4 ^ Rotl64(c1, 1);
            d1 = c0 ^ Rotl64(c2, 1);
            d2 = c1 ^ Rotl64(c3, 1);
            d3 = c2 ^ Rotl64(c4, 1);
            d4 = c3 ^ Rotl64(c0, 1);
            // Each output row gathers the five lanes that pi moves into it, each XORed with its
            // column's d and rotated by its rho offset. Row 0 is the diagonal a00, a11, a22, a33,
            // a44, whose first lane is not rotated.
            b0 = (a00 ^ d0);
            b1 = Rotl64(a11 ^ d1, 44);
            b2 = Rotl64(a22 ^ d2, 43);
            b3 = Rotl64(a33 ^ d3, 21);
            b4 = Rotl64(a44 ^ d4, 14);
            // Chi: each lane XORs in the complement of the next lane ANDed with the one after, b4
            // wrapping to b0 and b1; iota then adds the round constant to lane 00 alone.
            e00 = b0 ^ AndNot(b1, b2) ^ KeccakRC[round];
            e10 = b1 ^ AndNot(b2, b3);
            e20 = b2 ^ AndNot(b3, b4);
            e30 = b3 ^ AndNot(b4, b0);
            e40 = b4 ^ AndNot(b0, b1);
            // Row 1 starts from a30, the lane that pi moves to position 01.
            b0 = Rotl64(a30 ^ d3, 28);
            b1 = Rotl64(a41 ^ d4, 20);
            b2 = Rotl64(a02 ^ d0, 3);
            b3 = Rotl64(a13 ^ d1, 45);
            b4 = Rotl64(a24 ^ d2, 61);
            e01 = b0 ^ AndNot(b1, b2);
            e11 = b1 ^ AndNot(b2, b3);
            e21 = b2 ^ AndNot(b3, b4);
            e31 = b3 ^ AndNot(b4, b0);
            e41 = b4 ^ AndNot(b0, b1);
            b0 = Rotl64(a10 ^ d1, 1);
            b1 = Rotl64(a21 ^ d2, 6);
            b2 = Rotl64(a32 ^ d3, 25);
            b3 = Rotl64(a43 ^ d4, 8);
            b4 = Rotl64(a04 ^ d0, 18);
            e02 = b0 ^ AndNot(b1, b2);
            e12 = b1 ^ AndNot(b2, b3);
            e22 = b2 ^ AndNot(b3, b4);
            e32 = b3 ^ AndNot(b4, b0);
            e42 = b4 ^ AndNot(b0, b1);
            b0 = Rotl64(a40 ^ d4, 27);
            b1 = Rotl64(a01 ^ d0, 36);
            b2 = Rotl64(a12 ^ d1, 10);
            b3 = Rotl64(a23 ^ d2, 15);
            b4 = Rotl64(a34 ^ d3, 56);
            e03 = b0 ^ AndNot(b1, b2);
            e13 = b1 ^ AndNot(b2, b3);
            e23 = b2 ^ AndNot(b3, b4);
            e33 = b3 ^ AndNot(b4, b0);
            e43 = b4 ^ AndNot(b0, b1);
            b0 = Rotl64(a20 ^ d2, 62);
            b1 = Rotl64(a31 ^ d3, 55);
            b2 = Rotl64(a42 ^ d4, 39);
            b3 = Rotl64(a03 ^ d0, 41);
            b4 = Rotl64(a14 ^ d1, 2);
            e04 = b0 ^ AndNot(b1, b2);
            e14 = b1 ^ AndNot(b2, b3);
            e24 = b2 ^ AndNot(b3, b4);
            e34 = b3 ^ AndNot(b4, b0);
            e44 = b4 ^ AndNot(b0, b1);
            // The odd round repeats the same steps on e and writes the result back into a, ready
            // for the next block or the write-back.
            c0 = e00 ^ e01 ^ e02 ^ e03 ^ e04;
            c1 = e10 ^ e11 ^ e12 ^ e13 ^ e14;
            c2 = e20 ^ e21 ^ e22 ^ e23 ^ e24;
            c3 = e30 ^ e31 ^ e32 ^ e33 ^ e34;
            c4 = e40 ^ e41 ^ e42 ^ e43 ^ e44;
            d0 = c4 ^ Rotl64(c1, 1);
            d1 = c0 ^ Rotl64(c2, 1);
            d2 = c1 ^ Rotl64(c3, 1);
            d3 = c2 ^ Rotl64(c4, 1);
            d4 = c3 ^ Rotl64(c0, 1);
            b0 = (e00 ^ d0);
            b1 = Rotl64(e11 ^ d1, 44);
            b2 = Rotl64(e22 ^ d2, 43);
            b3 = Rotl64(e33 ^ d3, 21);
            b4 = Rotl64(e44 ^ d4, 14);
            // round + 1 is at most 23, the last constant.
            a00 = b0 ^ AndNot(b1, b2) ^ KeccakRC[round + 1];
            a10 = b1 ^ AndNot(b2, b3);
            a20 = b2 ^ AndNot(b3, b4);
            a30 = b3 ^ AndNot(b4, b0);
            a40 = b4 ^ AndNot(b0, b1);
            b0 = Rotl64(e30 ^ d3, 28);
            b1 = Rotl64(e41 ^ d4, 20);
            b2 = Rotl64(e02 ^ d0, 3);
            b3 = Rotl64(e13 ^ d1, 45);
            b4 = Rotl64(e24 ^ d2, 61);
            a01 = b0 ^ AndNot(b1, b2);
            a11 = b1 ^ AndNot(b2, b3);
            a21 = b2 ^ AndNot(b3, b4);
            a31 = b3 ^ AndNot(b4, b0);
            a41 = b4 ^ AndNot(b0, b1);
            b0 = Rotl64(e10 ^ d1, 1);
            b1 = Rotl64(e21 ^ d2, 6);
            b2 = Rotl64(e32 ^ d3, 25);
            b3 = Rotl64(e43 ^ d4, 8);
            b4 = Rotl64(e04 ^ d0, 18);
            a02 = b0 ^ AndNot(b1, b2);
            a12 = b1 ^ AndNot(b2, b3);
            a22 = b2 ^ AndNot(b3, b4);
            a32 = b3 ^ AndNot(b4, b0);
            a42 = b4 ^ AndNot(b0, b1);
            b0 = Rotl64(e40 ^ d4, 27);
            b1 = Rotl64(e01 ^ d0, 36);
            b2 = Rotl64(e12 ^ d1, 10);
            b3 = Rotl64(e23 ^ d2, 15);
            b4 = Rotl64(e34 ^ d3, 56);
            a03 = b0 ^ AndNot(b1, b2);
            a13 = b1 ^ AndNot(b2, b3);
            a23 = b2 ^ AndNot(b3, b4);
            a33 = b3 ^ AndNot(b4, b0);
            a43 = b4 ^ AndNot(b0, b1);
            b0 = Rotl64(e20 ^ d2, 62);
            b1 = Rotl64(e31 ^ d3, 55);
            b2 = Rotl64(e42 ^ d4, 39);
            b3 = Rotl64(e03 ^ d0, 41);
            b4 = Rotl64(e14 ^ d1, 2);
            a04 = b0 ^ AndNot(b1, b2);
            a14 = b1 ^ AndNot(b2, b3);
            a24 = b2 ^ AndNot(b3, b4);
            a34 = b3 ^ AndNot(b4, b0);
            a44 = b4 ^ AndNot(b0, b1);
        }
    }
    // The state is stored only here, once all count blocks have been absorbed.
    state[0] = a00;
    state[1] = a10;
    state[2] = a20;
    state[3] = a30;
    state[4] = a40;
    state[5] = a01;
    state[6] = a11;
    state[7] = a21;
    state[8] = a31;
    state[9] = a41;
    state[10] = a02;
    state[11] = a12;
    state[12] = a22;
    state[13] = a32;
    state[14] = a42;
    state[15] = a03;
    state[16] = a13;
    state[17] = a23;
    state[18] = a33;
    state[19] = a43;
    state[20] = a04;
    state[21] = a14;
    state[22] = a24;
    state[23] = a34;
    state[24] = a44;
}

// The SHA-3 rates: 18, 17, 13 and 9 words for 224, 256, 384 and 512 bits.
inline void KeccakAbsorb(uint64_t* state, const uint8_t* blocks, std::size_t count,
                         std::size_t rate) {
    // rate is in bytes and divides by 8 into the word count, so 144 gives 18 words. Any other
    // value, 72 included, takes the 9-word instance.
    switch (rate) {
    case 144:
        KeccakAbsorbRate<18>(state, blocks, count);
        break;
    case 136:
        KeccakAbsorbRate<17>(state, blocks, count);
        break;
    case 104:
        KeccakAbsorbRate<13>(state, blocks, count);
        break;
    default:
        KeccakAbsorbRate<9>(state, blocks, count);
        break;
    }
}

} // namespace
