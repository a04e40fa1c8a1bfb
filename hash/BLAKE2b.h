#pragma once

// BLAKE2b without a key: the digest length (1 to 64 bytes) goes into the parameter block, so
// BLAKE2b-256 is not a cut BLAKE2b-512.

#include "hash/DigestEngine.h"
#include "hash/Dispatch.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// bits: 8 to 512, a multiple of 8.
std::unique_ptr<TDigestEngine> NewBLAKE2b(int bits);

// Compresses count 128-byte blocks into the chaining value h, adding increment to the 128-bit
// byte counter (low word first) before each; last marks the final block (count must be 1 then).
// Runtime cost O(count * 12 rounds).
using TBlake2bCompress = void (*)(uint64_t* h, uint64_t* counter, const uint8_t* blocks,
                                  std::size_t count, uint64_t increment, bool last);

const TKernelDispatch<TBlake2bCompress>& BLAKE2bDispatch();

// The compressions, one per instruction set, each compiled in a file of its own. On a Zen 4 the
// vector ones take 0.77-0.87 of the portable one's time (corvanth-bench BLAKE2b-512/*/1048576),
// the AVX-512 one 1-2 % less than AVX2's: one message is a single chain of dependent steps, so
// they gain by keeping the diagonal turns off that chain (see Blake2bTierBody.h).
void BLAKE2bCompressPortable(uint64_t* h, uint64_t* counter, const uint8_t* blocks,
                             std::size_t count, uint64_t increment, bool last);
#ifdef CORVANTH_X86_TIERS
// A row of the state per 256-bit register, four G functions at once.
void BLAKE2bCompressAVX2(uint64_t* h, uint64_t* counter, const uint8_t* blocks, std::size_t count,
                         uint64_t increment, bool last);
// As AVX2, with AVX-512VL's rotations and two-register permutations.
void BLAKE2bCompressAVX512(uint64_t* h, uint64_t* counter, const uint8_t* blocks, std::size_t count,
                           uint64_t increment, bool last);
#endif
