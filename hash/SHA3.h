#pragma once

// SHA-3 (FIPS 202): the Keccak-f[1600] sponge with the SHA-3 domain bits, at 224, 256, 384 and
// 512 bits.

#include "hash/DigestEngine.h"
#include "hash/Dispatch.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// bits: 224, 256, 384 or 512.
std::unique_ptr<TDigestEngine> NewSHA3(int bits);

// XORs count blocks of rate bytes (144, 136, 104 or 72) into the 25-lane state, permuting after
// each. Runtime cost O(count * 24 rounds).
using TKeccakAbsorb = void (*)(uint64_t* state, const uint8_t* blocks, std::size_t count,
                               std::size_t rate);

const TKernelDispatch<TKeccakAbsorb>& SHA3Dispatch();

// The absorptions, one per instruction set, each compiled in a file of its own.
void KeccakAbsorbPortable(uint64_t* state, const uint8_t* blocks, std::size_t count,
                          std::size_t rate);
#ifdef CORVANTH_X86_TIERS
// BMI1 and BMI2: and-not and rotations that keep their source.
void KeccakAbsorbBMI2(uint64_t* state, const uint8_t* blocks, std::size_t count, std::size_t rate);
#endif
