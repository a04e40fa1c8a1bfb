#include "filehash/HashStream.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace {

// A hash object fed through the read loop; the loop's chunks fit its 32-bit counts.
class THashObjectFeed final : public TDigestEngine {
public:
    explicit THashObjectFeed(TDigHash& hash) : FHash(hash) {}
    void Feed(const uint8_t* data, std::size_t length) override {
        FHash.Feed(data, static_cast<int32_t>(length));
    }
    void Finish(uint8_t*) override {}

private:
    TDigHash& FHash;
};

// StreamChunkSize, made positive, rounded up to whole blocks of the class.
int64_t ChunkFor(const TDigHashClass& hashClass) {
    int32_t expected = StreamChunkSize.load(std::memory_order_relaxed);
    while (expected <= 0 && !StreamChunkSize.compare_exchange_weak(expected, 8192))
        ;
    int64_t chunk = StreamChunkSize.load(std::memory_order_relaxed);
    const int64_t blockLength = hashClass.BlockLength;
    if (chunk % blockLength != 0)
        chunk += blockLength - chunk % blockLength;
    // Feed counts in 32 bits: a chunk rounded up past that would be fed as nothing.
    if (chunk > INT32_MAX)
        chunk -= blockLength;
    return chunk;
}

// HashStream and HashStreamToEnd: an exact number of bytes, or every byte up to the stream's end.
std::string HashFromStream(const TDigHashClass& hashClass, TStream& stream, int64_t size,
                           bool toEnd, const TDigFormatClass* format, TProgressSink* sink) {
    std::unique_ptr<TDigHash> hash = hashClass.Create();
    hash->StartDigest();
    const int64_t chunk = ChunkFor(hashClass);
    // Files hand out their blocks where they lie; other streams go through a buffer.
    std::optional<TStreamChunks> chunks;
    std::optional<TFileReadToEnd> fileChunks;
    TChunkSource* source = nullptr;
    int64_t start = 0;
    try {
        if (!toEnd && size < 0) {
            stream.Seek(0);
            size = stream.Size();
        }
        start = stream.Position();
        auto* file = dynamic_cast<TFileStream*>(&stream);
        if (toEnd && file != nullptr)
            source = &fileChunks.emplace(*file);
        else if (toEnd)
            source = &chunks.emplace(stream);
        else
            source = &chunks.emplace(stream, size);
    } catch (...) {
        // The stream failed before reading: the final report still goes out.
        if (sink != nullptr)
            sink->Report(start, start, start);
        throw;
    }
    THashObjectFeed feed(*hash);
    FeedToEnd(feed, *source, start, chunk, nullptr, sink);
    hash->FinishDigest();
    return hash->DigestText(format);
}

} // namespace

std::string HashStream(const TDigHashClass& hashClass, TStream& stream, int64_t size,
                       const TDigFormatClass* format, TProgressSink* sink) {
    return HashFromStream(hashClass, stream, size, false, format, sink);
}

std::string HashStreamToEnd(const TDigHashClass& hashClass, TStream& stream,
                            const TDigFormatClass* format, TProgressSink* sink) {
    return HashFromStream(hashClass, stream, -1, true, format, sink);
}

std::string HashFile(const TDigHashClass& hashClass, const std::filesystem::path& fileName,
                     const TDigFormatClass* format, TProgressSink* sink) {
    TFileStream stream(fileName);
    return HashStreamToEnd(hashClass, stream, format, sink);
}
