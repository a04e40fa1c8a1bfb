#pragma once

#include "hash/DigestEngine.h"
#include "io/ChunkSource.h"

#include <atomic>
#include <cstdint>
#include <stdexcept>

// Told where a digest's reading stands: before each chunk, and once at the end.
class TProgressSink {
public:
    virtual ~TProgressSink() = default;
    virtual void Report(int64_t start, int64_t end, int64_t current) = 0;
};

// Raised by the read loop when its abandon flag was set.
class EDigestAbandoned : public std::runtime_error {
public:
    EDigestAbandoned();
};

// The one read loop that feeds a digest: every byte the source gives, in chunks of `chunk` bytes
// (a chunk may arrive in pieces), from position `start`. Before each chunk *abandon is looked at
// (EDigestAbandoned once it is true) and the sink told (start, the end reported so far or reached,
// the position); once at the end, on every road out, it is told (start, end, end). Returns where
// reading ended. Raises what the source raises; the digest then covers part of the input and
// must be thrown away. Runtime cost: the source's, one Feed per piece, one virtual call per
// chunk for a sink.
int64_t FeedToEnd(TDigestEngine& digest, TChunkSource& source, int64_t start, int64_t chunk,
                  const std::atomic<bool>* abandon, TProgressSink* sink);
