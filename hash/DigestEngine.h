#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// A running digest of one algorithm of the table (hash/Algorithm.h), whatever computes it: one
// of the engine's hash classes, a CRC, or an outside library's state. One engine serves one
// message; not for use from two threads at once.
class TDigestEngine {
public:
    virtual ~TDigestEngine() = default;
    // Adds bytes; the digest depends only on the concatenation of every run fed, not on how it
    // was cut. Runtime cost O(length).
    virtual void Feed(const uint8_t* data, std::size_t length) = 0;
    // Writes the digest's bytes, bits / 8 of them for the bits the engine was made with, in the
    // order its text is written (most significant first for CRCs and xxHash, as their tools
    // print them). Call once, after the last Feed.
    virtual void Finish(uint8_t* digest) = 0;

    // Puts the count bytes at offset (from the start of the run) into buffer, or raises.
    using TPartReader = std::function<void(uint64_t offset, uint8_t* buffer, std::size_t count)>;
    // The parts in which FeedReads reads; 0 for an engine that does not read by itself (the
    // default), whose FeedReads only raises EDigException.
    virtual std::size_t ReadPart() const { return 0; }
    // Adds the next `length` bytes of an input that a reader hands out from any position (a
    // file), for an engine that hashes on several threads: each thread reads parts of ReadPart()
    // bytes into memory of its own and hashes them while they are in its core's cache, so that
    // the system's copy and the hashing run side by side on every core with no hand-over. read
    // is called on several threads at once, for disjoint parts. Only after a multiple of
    // ReadPart() bytes was fed, and for a multiple of it; else EDigException. What read raises is
    // raised here once the parts under way have ended; the digest then covers part of the input
    // and must be thrown away.
    virtual void FeedReads(uint64_t length, const TPartReader& read);
};

// Makes a fresh engine for a digest of `bits` bits: the algorithm's fixed size, or for one of
// variable length a size its table row allows.
using TDigestFactory = std::unique_ptr<TDigestEngine> (*)(int bits);
