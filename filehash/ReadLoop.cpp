/*
 * Feeds every byte a chunk source gives into a digest engine, one chunk at a time. Before each
 * chunk it checks the optional abandon flag, and it reports progress to an optional sink. Every
 * way out ends with a final report to the sink.
 */
#include "filehash/ReadLoop.h"

#include <algorithm>
#include <span>

EDigestAbandoned::EDigestAbandoned() : std::runtime_error("Digest abandoned") {}

int64_t FeedToEnd(TDigestEngine& digest, TChunkSource& source, int64_t start, int64_t chunk,
                  const std::atomic<bool>* abandon, TProgressSink* sink) {
    int64_t position = start;
    // The end starts at no less than start, so the sink is never told an end below the start.
    int64_t end = std::max(start, source.ReportedEnd());
    const bool exact = source.ExactEnd();
    try {
        for (;;) {
            if (abandon != nullptr && abandon->load(std::memory_order_relaxed))
                throw EDigestAbandoned();
            // A source of known length is told before each read; any other once its chunk
            // has begun to arrive, so that its end is not told twice.
            if (exact) {
                if (position >= end)
                    break;
                if (sink != nullptr)
                    sink->Report(start, end, position);
            }
            std::span<const uint8_t> piece = source.Next(chunk);
            if (piece.empty())
                break;
            if (!exact) {
                // A source of unknown length can only widen the end. Here it grows to at least
                // what this chunk's first piece proves was read.
                end = std::max(
                    {end, source.ReportedEnd(), position + static_cast<int64_t>(piece.size())});
                if (sink != nullptr)
                    sink->Report(start, end, position);
            }
            // A chunk may come in pieces, so the rest of the chunk is asked for until it is full
            // or the source runs dry. For example, with a chunk of 8192 and pieces of 5000 and
            // then 3192, left goes 3192 and then 0.
            for (int64_t left = chunk;;) {
                digest.Feed(piece.data(), piece.size());
                position += static_cast<int64_t>(piece.size());
                left -= static_cast<int64_t>(piece.size());
                if (left <= 0 || (piece = source.Next(left)).empty())
                    break;
            }
            // A source that read past its reported end moves the end up, so the next report never
            // has the position beyond the end.
            end = std::max(end, position);
        }
    } catch (...) {
        if (sink != nullptr) {
            try {
                // The sink's own failure is swallowed here so that the original exception is the
                // one rethrown.
                sink->Report(start, end, end);
            } catch (...) {
            }
        }
        throw;
    }
    if (sink != nullptr)
        sink->Report(start, position, position);
    return position;
}
