/*
 * Compresses count consecutive 64-byte blocks into a SHA-1 state of five words and a SHA-256 state
 * of eight words, using the x86 SHA instructions. Each function loads the state into registers
 * once, carries it from block to block, and writes it back only after the last block. For each
 * block it saves the state, runs the rounds four at a time while the message schedule is extended
 * in the same loop, and then adds the saved state back in.
 */
#include "hash/HashFastPaths.h"
#include "hash/SHA256Constants.h"

#include <immintrin.h>

namespace {

inline __m128i LoadSwapped(const uint8_t* p, __m128i order) {
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), order);
}

} // namespace

// Message words are kept in four registers, M[g % 4] holding words 4g..4g+3 of the schedule;
// each is extended a few groups ahead of its use so the schedule instructions overlap the rounds.
// The loops are unrolled completely, so every index is a constant and M stays in registers.

void SHA1CompressSHANI(uint32_t* state, const uint8_t* blocks, std::size_t count) {
    const __m128i order = _mm_set_epi64x(0x0001020304050607LL, 0x08090A0B0C0D0E0FLL);
    __m128i abcd =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    // E lives alone in the top lane with the other lanes zero, which is where sha1nexte reads it
    // and where the final extract takes it from.
    __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
    for (; count > 0; --count, blocks += 64) {
        const __m128i abcdSaved = abcd;
        const __m128i eSaved = e0;
        __m128i m[4];
        // The two registers alternate: one holds the current group's E term plus message words,
        // while the other receives abcd for the next group's sha1nexte.
        __m128i e[2] = {e0, _mm_setzero_si128()};
#pragma GCC unroll 20
        for (int g = 0; g < 20; ++g) {
            if (g < 4)
                m[g] = LoadSwapped(blocks + 16 * g, order);
            // Group 0 adds the block's starting E directly; later groups derive E from abcd as it
            // stood before the previous group's four rounds, which the previous iteration stored
            // in this slot.
            e[g % 2] = g == 0 ? _mm_add_epi32(e[0], m[0]) : _mm_sha1nexte_epu32(e[g % 2], m[g % 4]);
            e[(g + 1) % 2] = abcd;
            // Completes group g+1 from group g; groups 4 to 19 are completed by g = 3 to 18.
            if (g >= 3 && g <= 18)
                m[(g + 1) % 4] = _mm_sha1msg2_epu32(m[(g + 1) % 4], m[g % 4]);
            // Each of the four round functions covers five groups of four rounds; for example, g =
            // 12 gives 12 / 5 = 2.
            switch (g / 5) {
            case 0:
                abcd = _mm_sha1rnds4_epu32(abcd, e[g % 2], 0);
                break;
            case 1:
                abcd = _mm_sha1rnds4_epu32(abcd, e[g % 2], 1);
                break;
            case 2:
                abcd = _mm_sha1rnds4_epu32(abcd, e[g % 2], 2);
                break;
            default:
                abcd = _mm_sha1rnds4_epu32(abcd, e[g % 2], 3);
                break;
            }
            // Starts group g+3, whose slot (g-1)%4 is now free, from groups g-1 and g; the last
            // group needed, 19, is started at g = 16.
            if (g >= 1 && g <= 16)
                m[(g - 1) % 4] = _mm_sha1msg1_epu32(m[(g - 1) % 4], m[g % 4]);
            if (g >= 2 && g <= 17)
                m[(g - 2) % 4] = _mm_xor_si128(m[(g - 2) % 4], m[g % 4]);
        }
        // Derives the final E from the state before the last group and adds the block's starting
        // E, which is the feed-forward for E.
        e0 = _mm_sha1nexte_epu32(e[0], eSaved);
        abcd = _mm_add_epi32(abcd, abcdSaved);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = static_cast<uint32_t>(_mm_extract_epi32(e0, 3));
}

void SHA256CompressSHANI(uint32_t* state, const uint8_t* blocks, std::size_t count) {
    const __m128i order = _mm_set_epi64x(0x0C0D0E0F08090A0BLL, 0x0405060700010203LL);
    // The round instructions want the state as ABEF and CDGH.
    const __m128i abcd =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xB1);
    const __m128i efgh =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1B);
    __m128i abef = _mm_alignr_epi8(abcd, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, abcd, 0xF0);
    for (; count > 0; --count, blocks += 64) {
        const __m128i abefSaved = abef;
        const __m128i cdghSaved = cdgh;
        __m128i m[4];
#pragma GCC unroll 16
        for (int g = 0; g < 16; ++g) {
            if (g < 4)
                m[g] = LoadSwapped(blocks + 16 * g, order);
            // Because _mm_load_si128 is an aligned load, SHA256K must be 16-byte aligned and hold
            // 64 words.
            __m128i wk = _mm_add_epi32(
                m[g % 4], _mm_load_si128(reinterpret_cast<const __m128i*>(SHA256K + 4 * g)));
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, wk);
            // Adds the window that straddles groups g-1 and g to group g+1, then completes it with
            // msg2; this finishes groups 4 to 15.
            if (g >= 3 && g <= 14) {
                const __m128i next =
                    _mm_add_epi32(m[(g + 1) % 4], _mm_alignr_epi8(m[g % 4], m[(g + 3) % 4], 4));
                m[(g + 1) % 4] = _mm_sha256msg2_epu32(next, m[g % 4]);
            }
            abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(wk, 0x0E));
            // Starts group g+3 in the slot of group g-1, covering groups 4 to 15.
            if (g >= 1 && g <= 12)
                m[(g - 1) % 4] = _mm_sha256msg1_epu32(m[(g - 1) % 4], m[g % 4]);
        }
        abef = _mm_add_epi32(abef, abefSaved);
        cdgh = _mm_add_epi32(cdgh, cdghSaved);
    }
    // Undoes the ABEF/CDGH packing so that A to H are stored in order.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}
