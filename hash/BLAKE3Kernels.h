#pragma once

// BLAKE3's compression kernels, one set per CPU tier, from the official C sources (built as the
// corvanth_blake3 target). Internal to the engine and its tests.

#include "hash/Dispatch.h"

#include <cstddef>
#include <cstdint>

struct TBLAKE3Kernel {
    // Hashes count inputs of blocks 64-byte blocks each to one 32-byte value apiece, in
    // parallel across the vector lanes (see the C sources' hash_many).
    void (*HashMany)(const uint8_t* const* inputs, std::size_t count, std::size_t blocks,
                     const uint32_t key[8], uint64_t counter, bool incrementCounter, uint8_t flags,
                     uint8_t flagsStart, uint8_t flagsEnd, uint8_t* out);
    void (*CompressInPlace)(uint32_t cv[8], const uint8_t block[64], uint8_t blockLength,
                            uint64_t counter, uint8_t flags);
    void (*CompressXof)(const uint32_t cv[8], const uint8_t block[64], uint8_t blockLength,
                        uint64_t counter, uint8_t flags, uint8_t out[64]);
    // How many inputs HashMany takes at once at full speed.
    std::size_t Degree;
};

using TBLAKE3Dispatch = TKernelDispatch<const TBLAKE3Kernel*>;

// The kernels this CPU can run, the widest first, "portable" last.
const TBLAKE3Dispatch& BLAKE3Dispatch();
