#include "hash/FileDigest.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

EDigestAbandoned::EDigestAbandoned() : std::runtime_error("Digest abandoned") {}

std::string DigestOfFile(TAlgorithm algorithm, const std::filesystem::path& fileName,
                         const std::atomic<bool>* abandon, TProgressSink* progress) {
    return DigestOfFileWithPlan(algorithm, fileName, abandon, progress, ReadPlanFor(algorithm));
}

TReadPlan ReadPlanFor(TAlgorithm algorithm) {
    TReadPlan plan = DefaultReadPlan;
    // The CRC folds a block many times faster than the system copies the next one: a helper
    // thread would only add hand-overs (corvanth-bench FileRead, 256 KiB blocks, a cached GiB:
    // 0.20 s without, 0.26 s with).
    plan.ReadAhead = InfoOf(algorithm).ReadAhead;
    return plan;
}

std::string DigestOfFileWithPlan(TAlgorithm algorithm, const std::filesystem::path& fileName,
                                 const std::atomic<bool>* abandon, TProgressSink* progress,
                                 const TReadPlan& plan) {
    TFileStream stream(fileName, plan);
    TFileReadToEnd toEnd(stream);
    TIncrementalDigest digest(algorithm);
    // Watched work is told and asked once per 64 KiB at most; unwatched work takes each block
    // whole, where the stream holds it.
    const bool watched = abandon != nullptr || progress != nullptr;
    const int64_t most = watched ? int64_t{64} << 10 : plan.BlockSize;
    int64_t position = 0;
    for (;;) {
        if (abandon != nullptr && abandon->load(std::memory_order_relaxed))
            throw EDigestAbandoned();
        if (progress != nullptr)
            progress->Report(0, std::max(toEnd.ReportedSize(), position), position);
        const std::span<const uint8_t> chunk = toEnd.Next(most);
        if (chunk.empty())
            break;
        digest.Feed(chunk.data(), chunk.size());
        position += static_cast<int64_t>(chunk.size());
    }
    if (progress != nullptr)
        progress->Report(0, position, position);
    return digest.Finish();
}

std::string FailureReasonOf(const std::exception& error) {
    if (const auto* systemError = dynamic_cast<const std::system_error*>(&error))
        return systemError->code().message();
    if (const auto* openError = dynamic_cast<const EFOpenError*>(&error))
        return openError->SystemText();
    return error.what();
}
