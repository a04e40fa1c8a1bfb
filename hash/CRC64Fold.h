#pragma once

// Internal to the engine: CRC-64/XZ's carry-less folding kernels, one per CPU tier. Each folds
// `count` bytes (a multiple of 16, at least 16) behind a register into 16 bytes whose CRC from a
// zero register is the register after them; the caller finishes with its tables.
//
// Block and constant layout as in CRCFold.h, with 64-bit constants: fold[k - 1] =
// {x^(128k+63), x^(128k-1)} modulo P, bit-reversed.

#include <cstddef>
#include <cstdint>

// Built where the x86 tier files are (see hash/CMakeLists.txt).
#ifdef CORVANTH_X86_TIERS
#define CORVANTH_CRC64_FOLD_X86 1
// SSE4.1, PCLMULQDQ
void CRC64FoldClmul(const uint64_t (*fold)[2], uint64_t reg, const uint8_t* data, std::size_t count,
                    uint8_t last[16]);
// AVX-512 F, BW, DQ, VL and VPCLMULQDQ
void CRC64FoldVpclmul(const uint64_t (*fold)[2], uint64_t reg, const uint8_t* data,
                      std::size_t count, uint8_t last[16]);
#endif
