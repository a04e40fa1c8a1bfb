#pragma once

#include <cstddef>
#include <cstdint>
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
};

// Makes a fresh engine for a digest of `bits` bits: the algorithm's fixed size, or for one of
// variable length a size its table row allows.
using TDigestFactory = std::unique_ptr<TDigestEngine> (*)(int bits);
