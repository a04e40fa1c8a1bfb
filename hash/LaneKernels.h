#pragma once

// Internal to the engine (not for callers): the multi-buffer compressions, written once over a
// vector type V whose lanes each carry one message, and compiled in every tier file with that
// tier's V. Declare V in an unnamed namespace: the instantiations then stay inside the tier's
// file, so no copy built for one instruction set is ever shared with code built for another.
//
// V provides the type T (one 32-bit word per lane), Lanes, and
//   Load(const uint32_t*), Store(uint32_t*, T)  one state word of every lane, lane by lane
//   Set1(uint32_t), Add, Xor, Rol<n>, Shr<n>
//   Md5F, Md5G, Md5H, Md5I, Ch, Maj, Parity, Xor3  the three-input functions
//   LoadWordsLE(T w[16], lanes, offset), LoadWordsBE(...)  word j of the block at
//       lanes[l] + offset into lane l of w[j], little- or big-endian
//
// The state is stored word by word: state[word * Lanes + lane].
//
// BLAKE2b's lanes take a vector type V64 of 64-bit words instead: T, Lanes, Load(const
// uint64_t*), Store(uint64_t*, T), Set1(uint64_t), Add, Xor, Ror<n>, and LoadWords(T w[16],
// lanes, offset), word j of the 128-byte block at lanes[l] + offset (little-endian) into lane l
// of w[j].

#include "hash/Blake2bConstants.h"
#include "hash/SHA256Constants.h"

#include <cstddef>
#include <cstdint>
#include <utility>

// The three-input functions as truth tables over the inputs' bit patterns 0xF0, 0xCC, 0xAA:
// the immediates of a ternary-logic instruction.
namespace LaneTruth {
constexpr uint8_t X = 0xF0, Y = 0xCC, Z = 0xAA;
constexpr uint8_t Md5F = uint8_t(Z ^ (X & (Y ^ Z)));
constexpr uint8_t Md5G = uint8_t(Y ^ (Z & (X ^ Y)));
constexpr uint8_t Md5H = uint8_t(X ^ Y ^ Z);
constexpr uint8_t Md5I = uint8_t(Y ^ (X | uint8_t(~Z)));
constexpr uint8_t Ch = Md5F;
constexpr uint8_t Maj = uint8_t((X & Y) | (Z & (X | Y)));
constexpr uint8_t Parity = Md5H;
} // namespace LaneTruth

// The three-input functions from two-input operations, for tiers without a ternary-logic
// instruction; V derives from TLaneLogic<V> and supplies And, Or and Not.
template <class V>
struct TLaneLogic {
    template <class T>
    static T Md5F(T b, T c, T d) {
        return V::Xor(d, V::And(b, V::Xor(c, d)));
    }
    template <class T>
    static T Md5G(T b, T c, T d) {
        return V::Xor(c, V::And(d, V::Xor(b, c)));
    }
    template <class T>
    static T Md5H(T b, T c, T d) {
        return V::Xor(b, V::Xor(c, d));
    }
    template <class T>
    static T Md5I(T b, T c, T d) {
        return V::Xor(c, V::Or(b, V::Not(d)));
    }
    template <class T>
    static T Ch(T e, T f, T g) {
        return V::Xor(g, V::And(e, V::Xor(f, g)));
    }
    template <class T>
    static T Maj(T a, T b, T c) {
        return V::Or(V::And(a, b), V::And(c, V::Or(a, b)));
    }
    template <class T>
    static T Parity(T b, T c, T d) {
        return V::Xor(b, V::Xor(c, d));
    }
    template <class T>
    static T Xor3(T a, T b, T c) {
        return V::Xor(a, V::Xor(b, c));
    }
};

namespace LaneKernels {

// MD5

// Round R (0 to 3) uses F, G, H or I.
template <class V, int R, int K, int S, class T>
inline void MD5Step(T& a, T b, T c, T d, const T* x, uint32_t t) {
    T f;
    if constexpr (R == 0)
        f = V::Md5F(b, c, d);
    else if constexpr (R == 1)
        f = V::Md5G(b, c, d);
    else if constexpr (R == 2)
        f = V::Md5H(b, c, d);
    else
        f = V::Md5I(b, c, d);
    // Everything but the round function waits for nothing, so it is added first.
    const T early = V::Add(a, V::Add(x[K], V::Set1(t)));
    a = V::Add(b, V::template Rol<S>(V::Add(early, f)));
}

template <class V>
void MD5(uint32_t* state, const uint8_t* const* lanes, std::size_t count) {
    using T = typename V::T;
    constexpr int L = V::Lanes;
    T a = V::Load(state), b = V::Load(state + L), c = V::Load(state + 2 * L),
      d = V::Load(state + 3 * L);
    for (std::size_t offset = 0; count > 0; --count, offset += 64) {
        T x[16];
        V::LoadWordsLE(x, lanes, offset);
        const T a0 = a, b0 = b, c0 = c, d0 = d;
        MD5Step<V, 0, 0, 7>(a, b, c, d, x, 0xD76AA478);
        MD5Step<V, 0, 1, 12>(d, a, b, c, x, 0xE8C7B756);
        MD5Step<V, 0, 2, 17>(c, d, a, b, x, 0x242070DB);
        MD5Step<V, 0, 3, 22>(b, c, d, a, x, 0xC1BDCEEE);
        MD5Step<V, 0, 4, 7>(a, b, c, d, x, 0xF57C0FAF);
        MD5Step<V, 0, 5, 12>(d, a, b, c, x, 0x4787C62A);
        MD5Step<V, 0, 6, 17>(c, d, a, b, x, 0xA8304613);
        MD5Step<V, 0, 7, 22>(b, c, d, a, x, 0xFD469501);
        MD5Step<V, 0, 8, 7>(a, b, c, d, x, 0x698098D8);
        MD5Step<V, 0, 9, 12>(d, a, b, c, x, 0x8B44F7AF);
        MD5Step<V, 0, 10, 17>(c, d, a, b, x, 0xFFFF5BB1);
        MD5Step<V, 0, 11, 22>(b, c, d, a, x, 0x895CD7BE);
        MD5Step<V, 0, 12, 7>(a, b, c, d, x, 0x6B901122);
        MD5Step<V, 0, 13, 12>(d, a, b, c, x, 0xFD987193);
        MD5Step<V, 0, 14, 17>(c, d, a, b, x, 0xA679438E);
        MD5Step<V, 0, 15, 22>(b, c, d, a, x, 0x49B40821);

        MD5Step<V, 1, 1, 5>(a, b, c, d, x, 0xF61E2562);
        MD5Step<V, 1, 6, 9>(d, a, b, c, x, 0xC040B340);
        MD5Step<V, 1, 11, 14>(c, d, a, b, x, 0x265E5A51);
        MD5Step<V, 1, 0, 20>(b, c, d, a, x, 0xE9B6C7AA);
        MD5Step<V, 1, 5, 5>(a, b, c, d, x, 0xD62F105D);
        MD5Step<V, 1, 10, 9>(d, a, b, c, x, 0x02441453);
        MD5Step<V, 1, 15, 14>(c, d, a, b, x, 0xD8A1E681);
        MD5Step<V, 1, 4, 20>(b, c, d, a, x, 0xE7D3FBC8);
        MD5Step<V, 1, 9, 5>(a, b, c, d, x, 0x21E1CDE6);
        MD5Step<V, 1, 14, 9>(d, a, b, c, x, 0xC33707D6);
        MD5Step<V, 1, 3, 14>(c, d, a, b, x, 0xF4D50D87);
        MD5Step<V, 1, 8, 20>(b, c, d, a, x, 0x455A14ED);
        MD5Step<V, 1, 13, 5>(a, b, c, d, x, 0xA9E3E905);
        MD5Step<V, 1, 2, 9>(d, a, b, c, x, 0xFCEFA3F8);
        MD5Step<V, 1, 7, 14>(c, d, a, b, x, 0x676F02D9);
        MD5Step<V, 1, 12, 20>(b, c, d, a, x, 0x8D2A4C8A);

        MD5Step<V, 2, 5, 4>(a, b, c, d, x, 0xFFFA3942);
        MD5Step<V, 2, 8, 11>(d, a, b, c, x, 0x8771F681);
        MD5Step<V, 2, 11, 16>(c, d, a, b, x, 0x6D9D6122);
        MD5Step<V, 2, 14, 23>(b, c, d, a, x, 0xFDE5380C);
        MD5Step<V, 2, 1, 4>(a, b, c, d, x, 0xA4BEEA44);
        MD5Step<V, 2, 4, 11>(d, a, b, c, x, 0x4BDECFA9);
        MD5Step<V, 2, 7, 16>(c, d, a, b, x, 0xF6BB4B60);
        MD5Step<V, 2, 10, 23>(b, c, d, a, x, 0xBEBFBC70);
        MD5Step<V, 2, 13, 4>(a, b, c, d, x, 0x289B7EC6);
        MD5Step<V, 2, 0, 11>(d, a, b, c, x, 0xEAA127FA);
        MD5Step<V, 2, 3, 16>(c, d, a, b, x, 0xD4EF3085);
        MD5Step<V, 2, 6, 23>(b, c, d, a, x, 0x04881D05);
        MD5Step<V, 2, 9, 4>(a, b, c, d, x, 0xD9D4D039);
        MD5Step<V, 2, 12, 11>(d, a, b, c, x, 0xE6DB99E5);
        MD5Step<V, 2, 15, 16>(c, d, a, b, x, 0x1FA27CF8);
        MD5Step<V, 2, 2, 23>(b, c, d, a, x, 0xC4AC5665);

        MD5Step<V, 3, 0, 6>(a, b, c, d, x, 0xF4292244);
        MD5Step<V, 3, 7, 10>(d, a, b, c, x, 0x432AFF97);
        MD5Step<V, 3, 14, 15>(c, d, a, b, x, 0xAB9423A7);
        MD5Step<V, 3, 5, 21>(b, c, d, a, x, 0xFC93A039);
        MD5Step<V, 3, 12, 6>(a, b, c, d, x, 0x655B59C3);
        MD5Step<V, 3, 3, 10>(d, a, b, c, x, 0x8F0CCC92);
        MD5Step<V, 3, 10, 15>(c, d, a, b, x, 0xFFEFF47D);
        MD5Step<V, 3, 1, 21>(b, c, d, a, x, 0x85845DD1);
        MD5Step<V, 3, 8, 6>(a, b, c, d, x, 0x6FA87E4F);
        MD5Step<V, 3, 15, 10>(d, a, b, c, x, 0xFE2CE6E0);
        MD5Step<V, 3, 6, 15>(c, d, a, b, x, 0xA3014314);
        MD5Step<V, 3, 13, 21>(b, c, d, a, x, 0x4E0811A1);
        MD5Step<V, 3, 4, 6>(a, b, c, d, x, 0xF7537E82);
        MD5Step<V, 3, 11, 10>(d, a, b, c, x, 0xBD3AF235);
        MD5Step<V, 3, 2, 15>(c, d, a, b, x, 0x2AD7D2BB);
        MD5Step<V, 3, 9, 21>(b, c, d, a, x, 0xEB86D391);

        a = V::Add(a, a0);
        b = V::Add(b, b0);
        c = V::Add(c, c0);
        d = V::Add(d, d0);
    }
    V::Store(state, a);
    V::Store(state + L, b);
    V::Store(state + 2 * L, c);
    V::Store(state + 3 * L, d);
}

// SHA-1: the sixteen-word schedule rolls, each word computed by the step that uses it.

template <class V, int I, class T>
inline T SHA1Word(T* w) {
    if constexpr (I >= 16)
        w[I & 15] = V::template Rol<1>(
            V::Xor(V::Xor3(w[(I + 13) & 15], w[(I + 8) & 15], w[(I + 2) & 15]), w[I & 15]));
    return w[I & 15];
}

template <class V, int I, class T>
inline void SHA1Step(T a, T& b, T c, T d, T& e, T* w) {
    constexpr uint32_t K = I < 20   ? 0x5A827999u
                           : I < 40 ? 0x6ED9EBA1u
                           : I < 60 ? 0x8F1BBCDCu
                                    : 0xCA62C1D6u;
    T f;
    if constexpr (I < 20)
        f = V::Ch(b, c, d);
    else if constexpr (I >= 40 && I < 60)
        f = V::Maj(b, c, d);
    else
        f = V::Parity(b, c, d);
    e = V::Add(V::Add(V::Add(e, V::Add(SHA1Word<V, I>(w), V::Set1(K))), f), V::template Rol<5>(a));
    b = V::template Rol<30>(b);
}

template <class V, int I, class T>
inline void SHA1Five(T& a, T& b, T& c, T& d, T& e, T* w) {
    SHA1Step<V, I>(a, b, c, d, e, w);
    SHA1Step<V, I + 1>(e, a, b, c, d, w);
    SHA1Step<V, I + 2>(d, e, a, b, c, w);
    SHA1Step<V, I + 3>(c, d, e, a, b, w);
    SHA1Step<V, I + 4>(b, c, d, e, a, w);
}

template <class V>
void SHA1(uint32_t* state, const uint8_t* const* lanes, std::size_t count) {
    using T = typename V::T;
    constexpr int L = V::Lanes;
    T s[5];
    for (int i = 0; i < 5; ++i)
        s[i] = V::Load(state + i * L);
    for (std::size_t offset = 0; count > 0; --count, offset += 64) {
        T w[16];
        V::LoadWordsBE(w, lanes, offset);
        T a = s[0], b = s[1], c = s[2], d = s[3], e = s[4];
        [&]<int... G>(std::integer_sequence<int, G...>) {
            (SHA1Five<V, 5 * G>(a, b, c, d, e, w), ...);
        }
        (std::make_integer_sequence<int, 16>{});
        s[0] = V::Add(s[0], a);
        s[1] = V::Add(s[1], b);
        s[2] = V::Add(s[2], c);
        s[3] = V::Add(s[3], d);
        s[4] = V::Add(s[4], e);
    }
    for (int i = 0; i < 5; ++i)
        V::Store(state + i * L, s[i]);
}

// SHA-256

template <class V, int I, class T>
inline T SHA256Word(T* w) {
    if constexpr (I >= 16) {
        const T x15 = w[(I - 15) & 15], x2 = w[(I - 2) & 15];
        const T sigma0 =
            V::Xor3(V::template Rol<25>(x15), V::template Rol<14>(x15), V::template Shr<3>(x15));
        const T sigma1 =
            V::Xor3(V::template Rol<15>(x2), V::template Rol<13>(x2), V::template Shr<10>(x2));
        w[I & 15] = V::Add(V::Add(w[I & 15], sigma0), V::Add(w[(I - 7) & 15], sigma1));
    }
    return w[I & 15];
}

template <class V, int I, class T>
inline void SHA256Round(T a, T b, T c, T& d, T e, T f, T g, T& h, T* w) {
    const T bigSigma1 =
        V::Xor3(V::template Rol<26>(e), V::template Rol<21>(e), V::template Rol<7>(e));
    const T bigSigma0 =
        V::Xor3(V::template Rol<30>(a), V::template Rol<19>(a), V::template Rol<10>(a));
    const T t1 = V::Add(V::Add(h, V::Add(SHA256Word<V, I>(w), V::Set1(SHA256K[I]))),
                        V::Add(bigSigma1, V::Ch(e, f, g)));
    d = V::Add(d, t1);
    h = V::Add(t1, V::Add(bigSigma0, V::Maj(a, b, c)));
}

template <class V, int I, class T>
inline void SHA256Eight(T* s, T* w) {
    SHA256Round<V, I>(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], w);
    SHA256Round<V, I + 1>(s[7], s[0], s[1], s[2], s[3], s[4], s[5], s[6], w);
    SHA256Round<V, I + 2>(s[6], s[7], s[0], s[1], s[2], s[3], s[4], s[5], w);
    SHA256Round<V, I + 3>(s[5], s[6], s[7], s[0], s[1], s[2], s[3], s[4], w);
    SHA256Round<V, I + 4>(s[4], s[5], s[6], s[7], s[0], s[1], s[2], s[3], w);
    SHA256Round<V, I + 5>(s[3], s[4], s[5], s[6], s[7], s[0], s[1], s[2], w);
    SHA256Round<V, I + 6>(s[2], s[3], s[4], s[5], s[6], s[7], s[0], s[1], w);
    SHA256Round<V, I + 7>(s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[0], w);
}

template <class V>
void SHA256(uint32_t* state, const uint8_t* const* lanes, std::size_t count) {
    using T = typename V::T;
    constexpr int L = V::Lanes;
    T s[8];
    for (int i = 0; i < 8; ++i)
        s[i] = V::Load(state + i * L);
    for (std::size_t offset = 0; count > 0; --count, offset += 64) {
        T w[16];
        V::LoadWordsBE(w, lanes, offset);
        T v[8];
        for (int i = 0; i < 8; ++i)
            v[i] = s[i];
        [&]<int... G>(std::integer_sequence<int, G...>) {
            (SHA256Eight<V, 8 * G>(v, w), ...);
        }
        (std::make_integer_sequence<int, 8>{});
        for (int i = 0; i < 8; ++i)
            s[i] = V::Add(s[i], v[i]);
    }
    for (int i = 0; i < 8; ++i)
        V::Store(state + i * L, s[i]);
}

// BLAKE2b: the single stream's G functions, one message per lane. The columns and diagonals
// are all independent across lanes, so no word is turned between the halves of a round.

template <class V, int N, class T>
inline void Blake2bHalf(T& a, T& b, T& c, T& d, T m) {
    constexpr int RD = N == 0 ? 32 : 16, RB = N == 0 ? 24 : 63;
    a = V::Add(V::Add(a, m), b);
    d = V::template Ror<RD>(V::Xor(d, a));
    c = V::Add(c, d);
    b = V::template Ror<RB>(V::Xor(b, c));
}

template <class V, int A, int B, int C, int D, int X, int Y, class T>
inline void Blake2bG(T* v, const T* m) {
    Blake2bHalf<V, 0>(v[A], v[B], v[C], v[D], m[X]);
    Blake2bHalf<V, 1>(v[A], v[B], v[C], v[D], m[Y]);
}

template <class V, std::size_t R, class T>
inline void Blake2bRound(T* v, const T* m) {
    constexpr const uint8_t* s = Blake2bSigma[R];
    Blake2bG<V, 0, 4, 8, 12, s[0], s[1]>(v, m);
    Blake2bG<V, 1, 5, 9, 13, s[2], s[3]>(v, m);
    Blake2bG<V, 2, 6, 10, 14, s[4], s[5]>(v, m);
    Blake2bG<V, 3, 7, 11, 15, s[6], s[7]>(v, m);
    Blake2bG<V, 0, 5, 10, 15, s[8], s[9]>(v, m);
    Blake2bG<V, 1, 6, 11, 12, s[10], s[11]>(v, m);
    Blake2bG<V, 2, 7, 8, 13, s[12], s[13]>(v, m);
    Blake2bG<V, 3, 4, 9, 14, s[14], s[15]>(v, m);
}

// See TBlake2bLaneCompress (LaneDispatch.h) for the arguments.
template <class V>
void BLAKE2b(uint64_t* state, uint64_t* counter, const uint64_t* increment, const uint64_t* last,
             const uint8_t* const* lanes, std::size_t count) {
    using T = typename V::T;
    constexpr int L = V::Lanes;
    T h[8];
    for (int i = 0; i < 8; ++i)
        h[i] = V::Load(state + i * L);
    T t = V::Load(counter);
    const T step = V::Load(increment);
    const T f = V::Xor(V::Load(last), V::Set1(Blake2bIV[6]));
    for (std::size_t offset = 0; count > 0; --count, offset += 128) {
        T m[16];
        V::LoadWords(m, lanes, offset);
        t = V::Add(t, step);
        T v[16];
        for (int i = 0; i < 8; ++i)
            v[i] = h[i];
        for (int i = 0; i < 4; ++i)
            v[8 + i] = V::Set1(Blake2bIV[i]);
        // The counter's high word stays 0: a message in memory is shorter than 2^64 bytes.
        v[12] = V::Xor(V::Set1(Blake2bIV[4]), t);
        v[13] = V::Set1(Blake2bIV[5]);
        v[14] = f;
        v[15] = V::Set1(Blake2bIV[7]);
        [&]<std::size_t... R>(std::index_sequence<R...>) {
            (Blake2bRound<V, R>(v, m), ...);
        }
        (std::make_index_sequence<12>());
        for (int i = 0; i < 8; ++i)
            h[i] = V::Xor(h[i], V::Xor(v[i], v[i + 8]));
    }
    for (int i = 0; i < 8; ++i)
        V::Store(state + i * L, h[i]);
    V::Store(counter, t);
}

} // namespace LaneKernels
