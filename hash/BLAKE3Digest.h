#pragma once

#include "hash/DigestEngine.h"

#include <cstddef>

// BLAKE3 in its plain hashing mode, with extended output: bits is any multiple of 8 from 8 to
// BLAKE3MaxBits (256 is the usual digest); other values throw EDigException. Runs of at least
// BLAKE3ParallelFeed bytes are split into subtrees hashed on a small process-wide pool of
// threads (one per processor, the caller among them), which the first such run starts; smaller
// runs are hashed on the caller's thread only. FeedReads reads and hashes on the same pool, into
// a buffer of BLAKE3ReadPart per thread of it that the engine keeps until it goes. Runtime cost
// O(length).
std::unique_ptr<TDigestEngine> NewBLAKE3(int bits);

inline constexpr int BLAKE3DefaultBits = 256;
inline constexpr int BLAKE3MaxBits = 8192;

// The smallest run of one Feed that is hashed on more than one thread.
inline constexpr std::size_t BLAKE3ParallelFeed = 512 * 1024;
// The parts in which the engine's FeedReads reads and hashes (see TDigestEngine::FeedReads): a
// subtree of the tree that stays in a core's second-level cache between the system's copy into
// it and the hashing.
inline constexpr std::size_t BLAKE3ReadPart = 256 * 1024;
// The run a file's read loop should feed for BLAKE3 to hash on every core with little waiting:
// each run is cut into a few parts per thread.
inline constexpr std::size_t BLAKE3PreferredFeed = 4 * 1024 * 1024;
