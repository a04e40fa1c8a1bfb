#pragma once

#include "hash/HashDispatch.h"

#include <cstddef>
#include <cstdint>

// The multi-buffer compressions: one call compresses count consecutive blocks of several
// independent messages at once, one message per lane of the CPU's vector registers.
// MD5, SHA-1 and SHA-256 (32-bit state words); SHA-512 has none.
//
// state holds the lanes' state words word by word: state[word * Lanes + lane]. lanes[l] points
// to count blocks of 64 bytes for lane l; every lane is compressed, so a lane without a message
// must still point to count readable blocks (its state is then meaningless).
using TLaneCompress = void (*)(uint32_t* state, const uint8_t* const* lanes, std::size_t count);

using TLanePath = TKernelPath<TLaneCompress>;
using TLaneCompressions = TKernelDispatch<TLaneCompress>;

// The paths of an algorithm, widest first, "portable" always present and last; none for SHA-512.
const TLaneCompressions* LaneCompressions(TCompressAlgorithm algorithm);

// The path to hash many messages with on this CPU, or nullptr when hashing them one by one with
// the single-stream compression is faster (measured: see bench/bench_lanes.cpp).
const TLanePath* PreferredLanePath(TCompressAlgorithm algorithm);

// BLAKE2b's multi-buffer compression: 64-bit state words (state[word * Lanes + lane]), and per
// lane the low word of its byte counter, which grows by increment[lane] before each block, and
// last[lane], all ones when the block ends the message (count is 1 then), else 0. lanes as above,
// with blocks of 128 bytes. Runtime cost O(count * 12 rounds), for every lane at once.
using TBlake2bLaneCompress = void (*)(uint64_t* state, uint64_t* counter, const uint64_t* increment,
                                      const uint64_t* last, const uint8_t* const* lanes,
                                      std::size_t count);
using TBlake2bLanePath = TKernelPath<TBlake2bLaneCompress>;
using TBlake2bLaneCompressions = TKernelDispatch<TBlake2bLaneCompress>;

const TBlake2bLaneCompressions& Blake2bLaneCompressions();

// As PreferredLanePath, for BLAKE2b.
const TBlake2bLanePath* PreferredBlake2bLanePath();

// The portable multi-buffer compressions, always built.
inline constexpr int PortableLanes = 4;
void MD5LanesPortable(uint32_t* state, const uint8_t* const* lanes, std::size_t count);
void SHA1LanesPortable(uint32_t* state, const uint8_t* const* lanes, std::size_t count);
void SHA256LanesPortable(uint32_t* state, const uint8_t* const* lanes, std::size_t count);
void BLAKE2bLanesPortable(uint64_t* state, uint64_t* counter, const uint64_t* increment,
                          const uint64_t* last, const uint8_t* const* lanes, std::size_t count);
