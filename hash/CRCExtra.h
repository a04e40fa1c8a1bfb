#pragma once

// The CRCs that other tools print beside the specified kinds of hash/CRC.h: CRC-32C (Castagnoli,
// on CRC.h's records and paths) and CRC-64/XZ (64-bit registers, its own paths). Both give their
// digest most significant byte first, as their tools print them.

#include "hash/DigestEngine.h"
#include "hash/Dispatch.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// CRC-32C's parameters in the order of a CRCKindTable row, for CRCPrepare.
inline constexpr uint32_t CRC32CParameters[5] = {0x1EDC6F41, 32, 0xFFFFFFFF, 0xFFFFFFFF,
                                                 0xFFFFFFFF};

// bits must be 32 and 64.
std::unique_ptr<TDigestEngine> NewCRC32C(int bits);
std::unique_ptr<TDigestEngine> NewCRC64(int bits);

// Runs a CRC-64/XZ register (reflected, before its final XOR) over count bytes, count may be 0.
using TCRC64Run = uint64_t (*)(uint64_t reg, const uint8_t* data, std::size_t count);

// Carry-less folding where the CPU has it, slice-by-8 tables ("portable") everywhere.
const TKernelDispatch<TCRC64Run>& CRC64Dispatch();
