/*
 * Runs MD5's block function on count consecutive 64-byte blocks without SIMD, reading each block
 * as sixteen little-endian words. The four state words are copied into locals, carried through
 * every block and written back once at the end. Each block runs 64 written-out steps in four
 * groups of sixteen, one group per boolean function, and then adds the block's starting values
 * back in.
 */
#include "hash/HashDispatch.h"
#include "hash/WordOps.h"

// F picks y where x has a 1 bit and z where it has a 0; G picks x or y by the bits of z; H is
// three-way parity.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
// The complement of z is or'd with x before the xor with y.
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// Each step overwrites only its first argument: a becomes b plus the rotated sum of a, f(b, c, d),
// message word x[k] and constant t.
#define MD5_STEP(f, a, b, c, d, k, s, t) a = b + Rol(a + f(b, c, d) + x[k] + t, s)

void MD5CompressPortable(uint32_t* state, const uint8_t* blocks, std::size_t count) {
    // The state stays in locals across all blocks, so state is written only after the loop; with
    // count zero it is written back unchanged.
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (; count > 0; --count, blocks += 64) {
        uint32_t x[16];
        for (int i = 0; i < 16; ++i)
            x[i] = LoadLE32(blocks + 4 * i);
        // These copies are added back after the 64 steps, so every block's output depends on its
        // input state.
        const uint32_t a0 = a, b0 = b, c0 = c, d0 = d;

        // The callers rotate the roles a, d, c, b every step instead of moving values, so after
        // each four steps, and after all 64, every variable is back in its starting role. Each
        // group reads the sixteen words in its own fixed order.
        MD5_STEP(MD5_F, a, b, c, d, 0, 7, 0xD76AA478);
        MD5_STEP(MD5_F, d, a, b, c, 1, 12, 0xE8C7B756);
        MD5_STEP(MD5_F, c, d, a, b, 2, 17, 0x242070DB);
        MD5_STEP(MD5_F, b, c, d, a, 3, 22, 0xC1BDCEEE);
        MD5_STEP(MD5_F, a, b, c, d, 4, 7, 0xF57C0FAF);
        MD5_STEP(MD5_F, d, a, b, c, 5, 12, 0x4787C62A);
        MD5_STEP(MD5_F, c, d, a, b, 6, 17, 0xA8304613);
        MD5_STEP(MD5_F, b, c, d, a, 7, 22, 0xFD469501);
        MD5_STEP(MD5_F, a, b, c, d, 8, 7, 0x698098D8);
        MD5_STEP(MD5_F, d, a, b, c, 9, 12, 0x8B44F7AF);
        MD5_STEP(MD5_F, c, d, a, b, 10, 17, 0xFFFF5BB1);
        MD5_STEP(MD5_F, b, c, d, a, 11, 22, 0x895CD7BE);
        MD5_STEP(MD5_F, a, b, c, d, 12, 7, 0x6B901122);
        MD5_STEP(MD5_F, d, a, b, c, 13, 12, 0xFD987193);
        MD5_STEP(MD5_F, c, d, a, b, 14, 17, 0xA679438E);
        MD5_STEP(MD5_F, b, c, d, a, 15, 22, 0x49B40821);

        MD5_STEP(MD5_G, a, b, c, d, 1, 5, 0xF61E2562);
        MD5_STEP(MD5_G, d, a, b, c, 6, 9, 0xC040B340);
        MD5_STEP(MD5_G, c, d, a, b, 11, 14, 0x265E5A51);
        MD5_STEP(MD5_G, b, c, d, a, 0, 20, 0xE9B6C7AA);
        MD5_STEP(MD5_G, a, b, c, d, 5, 5, 0xD62F105D);
        MD5_STEP(MD5_G, d, a, b, c, 10, 9, 0x02441453);
        MD5_STEP(MD5_G, c, d, a, b, 15, 14, 0xD8A1E681);
        MD5_STEP(MD5_G, b, c, d, a, 4, 20, 0xE7D3FBC8);
        MD5_STEP(MD5_G, a, b, c, d, 9, 5, 0x21E1CDE6);
        MD5_STEP(MD5_G, d, a, b, c, 14, 9, 0xC33707D6);
        MD5_STEP(MD5_G, c, d, a, b, 3, 14, 0xF4D50D87);
        MD5_STEP(MD5_G, b, c, d, a, 8, 20, 0x455A14ED);
        MD5_STEP(MD5_G, a, b, c, d, 13, 5, 0xA9E3E905);
        MD5_STEP(MD5_G, d, a, b, c, 2, 9, 0xFCEFA3F8);
        MD5_STEP(MD5_G, c, d, a, b, 7, 14, 0x676F02D9);
        MD5_STEP(MD5_G, b, c, d, a, 12, 20, 0x8D2A4C8A);

        MD5_STEP(MD5_H, a, b, c, d, 5, 4, 0xFFFA3942);
        MD5_STEP(MD5_H, d, a, b, c, 8, 11, 0x8771F681);
        MD5_STEP(MD5_H, c, d, a, b, 11, 16, 0x6D9D6122);
        MD5_STEP(MD5_H, b, c, d, a, 14, 23, 0xFDE5380C);
        MD5_STEP(MD5_H, a, b, c, d, 1, 4, 0xA4BEEA44);
        MD5_STEP(MD5_H, d, a, b, c, 4, 11, 0x4BDECFA9);
        MD5_STEP(MD5_H, c, d, a, b, 7, 16, 0xF6BB4B60);
        MD5_STEP(MD5_H, b, c, d, a, 10, 23, 0xBEBFBC70);
        MD5_STEP(MD5_H, a, b, c, d, 13, 4, 0x289B7EC6);
        MD5_STEP(MD5_H, d, a, b, c, 0, 11, 0xEAA127FA);
        MD5_STEP(MD5_H, c, d, a, b, 3, 16, 0xD4EF3085);
        MD5_STEP(MD5_H, b, c, d, a, 6, 23, 0x04881D05);
        MD5_STEP(MD5_H, a, b, c, d, 9, 4, 0xD9D4D039);
        MD5_STEP(MD5_H, d, a, b, c, 12, 11, 0xE6DB99E5);
        MD5_STEP(MD5_H, c, d, a, b, 15, 16, 0x1FA27CF8);
        MD5_STEP(MD5_H, b, c, d, a, 2, 23, 0xC4AC5665);

        MD5_STEP(MD5_I, a, b, c, d, 0, 6, 0xF4292244);
        MD5_STEP(MD5_I, d, a, b, c, 7, 10, 0x432AFF97);
        MD5_STEP(MD5_I, c, d, a, b, 14, 15, 0xAB9423A7);
        MD5_STEP(MD5_I, b, c, d, a, 5, 21, 0xFC93A039);
        MD5_STEP(MD5_I, a, b, c, d, 12, 6, 0x655B59C3);
        MD5_STEP(MD5_I, d, a, b, c, 3, 10, 0x8F0CCC92);
        MD5_STEP(MD5_I, c, d, a, b, 10, 15, 0xFFEFF47D);
        MD5_STEP(MD5_I, b, c, d, a, 1, 21, 0x85845DD1);
        MD5_STEP(MD5_I, a, b, c, d, 8, 6, 0x6FA87E4F);
        MD5_STEP(MD5_I, d, a, b, c, 15, 10, 0xFE2CE6E0);
        MD5_STEP(MD5_I, c, d, a, b, 6, 15, 0xA3014314);
        MD5_STEP(MD5_I, b, c, d, a, 13, 21, 0x4E0811A1);
        MD5_STEP(MD5_I, a, b, c, d, 4, 6, 0xF7537E82);
        MD5_STEP(MD5_I, d, a, b, c, 11, 10, 0xBD3AF235);
        MD5_STEP(MD5_I, c, d, a, b, 2, 15, 0x2AD7D2BB);
        MD5_STEP(MD5_I, b, c, d, a, 9, 21, 0xEB86D391);

        // The role rotation has come full circle here, so each local lines up with its own saved
        // value.
        a += a0;
        b += b0;
        c += c0;
        d += d0;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
}
