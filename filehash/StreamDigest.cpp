/*
 * Digests a stdio stream by wrapping it as a chunk source and running the shared read loop, either
 * for one algorithm or for a set in one read.
 */
#include "filehash/StreamDigest.h"

#include "filehash/HashStream.h"
#include "io/InputFile.h"

std::string DigestOfStream(TAlgorithm algorithm, std::FILE* stream, int bits) {
    bits = BitsOrDefault(algorithm, bits);
    const std::unique_ptr<TDigestEngine> digest = InfoOf(algorithm).Create(bits);
    TStdioChunks chunks(stream);
    const int32_t chunk = StreamChunkSize;
    // A non-positive StreamChunkSize falls back to chunks of 8192 bytes. No abandon flag and no
    // progress sink are passed.
    FeedToEnd(*digest, chunks, 0, chunk > 0 ? chunk : 8192, nullptr, nullptr);
    return DigestText(*digest, bits);
}

TAlgorithmMap<std::string> DigestsOfStream(TAlgorithmSet algorithms, std::FILE* stream,
                                           const TAlgorithmMap<int>& bits, bool threaded) {
    TStdioChunks chunks(stream);
    const int32_t chunk = StreamChunkSize;
    return DigestsOfSource(algorithms, chunks, chunk > 0 ? chunk : 8192, nullptr, nullptr, bits,
                           static_cast<std::size_t>(DefaultReadPlan.BlockSize), threaded);
}
