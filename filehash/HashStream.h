#pragma once

#include "filehash/ReadLoop.h"
#include "hash/DigHash.h"
#include "io/DigStream.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

// The hash classes' operations on streams and files, through the one read loop. Each creates its
// own hash object and releases it, also on an error; the sink's final report goes out on every
// road.

// The read chunk of HashStream; set to 8192 when found not positive.
inline std::atomic<int32_t> StreamChunkSize{8192};

// A negative size hashes the whole stream from position 0.
std::string HashStream(const TDigHashClass& hashClass, TStream& stream, int64_t size,
                       const TDigFormatClass* format, TProgressSink* sink);
// From the stream's current position to its end as TReadToEnd finds it; the reports' end is
// the reported size until reading passes it, and where reading ended in the final report.
std::string HashStreamToEnd(const TDigHashClass& hashClass, TStream& stream,
                            const TDigFormatClass* format, TProgressSink* sink);
// The file from its start to its end, as HashStreamToEnd reads it.
std::string HashFile(const TDigHashClass& hashClass, const std::filesystem::path& fileName,
                     const TDigFormatClass* format, TProgressSink* sink);
