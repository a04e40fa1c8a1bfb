#pragma once

#include <cstddef>
#include <cstdint>

// The CPU-specific compressions, each in a file compiled for its instruction set. Call one only
// when CpuFeatures() reports what it needs (noted beside it).

// Built where the x86 tier files are (see hash/CMakeLists.txt).
#ifdef CORVANTH_X86_TIERS
#define CORVANTH_X86_FAST_PATHS 1

// SHA, SSSE3, SSE4.1
void SHA1CompressSHANI(uint32_t* state, const uint8_t* blocks, std::size_t count);
void SHA256CompressSHANI(uint32_t* state, const uint8_t* blocks, std::size_t count);

// AVX2, BMI2: the message schedule in vector registers, the rounds with three-operand rotations.
void SHA512CompressAVX2(uint64_t* state, const uint8_t* blocks, std::size_t count);

// BMI2 (BMI1's and-not): the round functions reshaped for the shortest dependency chain.
void MD5CompressBMI2(uint32_t* state, const uint8_t* blocks, std::size_t count);

// Multi-buffer compressions (see LaneDispatch.h). AVX-512 F, BW and BMI2: sixteen lanes.
void MD5LanesAVX512(uint32_t* state, const uint8_t* const* lanes, std::size_t count);
void SHA1LanesAVX512(uint32_t* state, const uint8_t* const* lanes, std::size_t count);
void SHA256LanesAVX512(uint32_t* state, const uint8_t* const* lanes, std::size_t count);
// AVX2, BMI2: eight lanes.
void MD5LanesAVX2(uint32_t* state, const uint8_t* const* lanes, std::size_t count);
void SHA1LanesAVX2(uint32_t* state, const uint8_t* const* lanes, std::size_t count);
void SHA256LanesAVX2(uint32_t* state, const uint8_t* const* lanes, std::size_t count);
// BLAKE2b (see LaneDispatch.h): AVX-512 F and VL, eight lanes; AVX2, four lanes.
void BLAKE2bLanesAVX512(uint64_t* state, uint64_t* counter, const uint64_t* increment,
                        const uint64_t* last, const uint8_t* const* lanes, std::size_t count);
void BLAKE2bLanesAVX2(uint64_t* state, uint64_t* counter, const uint64_t* increment,
                      const uint64_t* last, const uint8_t* const* lanes, std::size_t count);
#endif
