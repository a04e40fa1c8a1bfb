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

// The compression of every CPU. Vector versions (the four columns of a round in 256-bit
// registers, or each row in two 128-bit ones, with AVX-512's rotations) were measured 15-20 %
// slower on a Zen 4: one message leaves them a chain of dependent steps, while the scalar code
// keeps four integer units busy with four independent G functions.
void BLAKE2bCompressPortable(uint64_t* h, uint64_t* counter, const uint8_t* blocks,
                             std::size_t count, uint64_t increment, bool last);
