#pragma once

// XXH3's and XXH128's loops over a running state, one set per CPU tier: each tier file compiles
// xxHash's header inline for its own instruction set. XXH32 and XXH64 have no vector code and
// need no tiers. Internal to the engine and its tests.

#include "hash/Dispatch.h"

#include <cstddef>
#include <cstdint>

// state is an XXH3_state_t, the same layout in every tier; a running XXH3 and XXH128 share it.
struct TXXH3Kernel {
    void (*Update)(void* state, const uint8_t* data, std::size_t length);
    // The digests in canonical (big-endian) byte order.
    void (*Digest64)(const void* state, uint8_t digest[8]);
    void (*Digest128)(const void* state, uint8_t digest[16]);
};

extern const TXXH3Kernel XXH3KernelPortable; // SSE2 on x86-64, plain integers elsewhere
#ifdef CORVANTH_X86_TIERS
extern const TXXH3Kernel XXH3KernelAVX2;   // AVX2 and BMI2 (the file's flags)
extern const TXXH3Kernel XXH3KernelAVX512; // AVX-512 and BMI2
#endif

using TXXH3Dispatch = TKernelDispatch<const TXXH3Kernel*>;

// The kernels this CPU can run, the widest first, "portable" last.
const TXXH3Dispatch& XXH3Dispatch();
