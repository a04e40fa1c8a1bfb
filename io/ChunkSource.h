#pragma once

#include <cstdint>
#include <span>

// Where the bytes of one digest come from, chunk by chunk: a file, another stream, standard
// input. The one read loop (filehash/ReadLoop.h) takes them all alike.
class TChunkSource {
public:
    virtual ~TChunkSource() = default;
    // Up to count bytes, readable until the next call; empty only at the end. Raises on a read
    // failure.
    virtual std::span<const uint8_t> Next(int64_t count) = 0;
    // Where reading is expected to end, as the source reports it now; reading may pass it.
    virtual int64_t ReportedEnd() const = 0;
    // Whether the end is known exactly (a count of bytes to read): then each chunk is told
    // before it is read, and none after the last.
    virtual bool ExactEnd() const { return false; }
};
