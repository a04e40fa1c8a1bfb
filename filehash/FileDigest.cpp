#include "filehash/FileDigest.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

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
    if (InfoOf(algorithm).ReadBlock > 0)
        plan.BlockSize = InfoOf(algorithm).ReadBlock;
    return plan;
}

std::string DigestOfFileWithPlan(TAlgorithm algorithm, const std::filesystem::path& fileName,
                                 const std::atomic<bool>* abandon, TProgressSink* progress,
                                 const TReadPlan& plan, int bits) {
    return DigestOfFileAsRead(algorithm, fileName, abandon, progress, plan, bits).Text;
}

TFileDigest DigestOfFileAsRead(TAlgorithm algorithm, const std::filesystem::path& fileName,
                               const std::atomic<bool>* abandon, TProgressSink* progress,
                               const TReadPlan& plan, int bits) {
    const TAlgorithmInfo& row = InfoOf(algorithm);
    bits = BitsOrDefault(algorithm, bits);
    // Watched work is told and asked once per 64 KiB at most; unwatched work takes each block
    // whole, where the stream holds it.
    const bool watched = abandon != nullptr || progress != nullptr;
    for (int attempt = 1;; ++attempt) {
        TFileStream stream(fileName, plan);
        TFileReadToEnd toEnd(stream);
        const std::unique_ptr<TDigestEngine> digest = row.Create(bits);
        FeedToEnd(*digest, toEnd, 0, watched ? int64_t{64} << 10 : plan.BlockSize, abandon,
                  progress);
        const TFileIdentity after = stream.Identity();
        if (after == stream.OpenedIdentity())
            return {DigestText(*digest, bits), after};
        if (attempt == ReadAttempts)
            throw EFileChanged();
    }
}

std::string FailureReasonOf(const std::exception& error) {
    if (const auto* systemError = dynamic_cast<const std::system_error*>(&error))
        return systemError->code().message();
    if (const auto* openError = dynamic_cast<const EFOpenError*>(&error))
        return openError->SystemText();
    return error.what();
}

std::error_code FailureCodeOf(const std::exception& error) {
    if (const auto* systemError = dynamic_cast<const std::system_error*>(&error))
        return systemError->code();
    if (const auto* openError = dynamic_cast<const EFOpenError*>(&error))
        return openError->Code();
    return {};
}
