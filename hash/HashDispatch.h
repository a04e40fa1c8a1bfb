#pragma once

#include "hash/Dispatch.h"

#include <cstddef>
#include <cstdint>

// The block compressions of the hash classes, one multi-block function per algorithm, with
// every implementation this build offers (see hash/Dispatch.h). The hash classes call the active
// one of their algorithm.

using TCompress32 = void (*)(uint32_t* state, const uint8_t* blocks, std::size_t count);
using TCompress64 = void (*)(uint64_t* state, const uint8_t* blocks, std::size_t count);

enum class TCompressAlgorithm { MD5, SHA1, SHA256, SHA512 };

using TCompressPath32 = TKernelPath<TCompress32>;
using TCompressPath64 = TKernelPath<TCompress64>;
using TCompressions32 = TKernelDispatch<TCompress32>;
using TCompressions64 = TKernelDispatch<TCompress64>;

// MD5, SHA-1 and SHA-256 have 32-bit state words; SHA-512 64-bit ones.
const TCompressions32& Compressions32(TCompressAlgorithm algorithm);
const TCompressions64& CompressionsSHA512();

// The portable compressions, always built.
void MD5CompressPortable(uint32_t* state, const uint8_t* blocks, std::size_t count);
void SHA0CompressPortable(uint32_t* state, const uint8_t* blocks, std::size_t count);
void SHA1CompressPortable(uint32_t* state, const uint8_t* blocks, std::size_t count);
void SHA256CompressPortable(uint32_t* state, const uint8_t* blocks, std::size_t count);
void SHA512CompressPortable(uint64_t* state, const uint8_t* blocks, std::size_t count);
