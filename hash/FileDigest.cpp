#include "hash/FileDigest.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <system_error>

namespace {

constexpr CRCKind CRC32Kind = 7;
constexpr CRCKind CRC32ISOKind = 8;

// The kind of a CRC algorithm; none for the others.
std::optional<CRCKind> CRCKindOf(TAlgorithm algorithm) {
    switch (algorithm) {
    case TAlgorithm::CRC32:
        return CRC32Kind;
    case TAlgorithm::CRC32ISO:
        return CRC32ISOKind;
    default:
        return std::nullopt;
    }
}

const TDigHashClass& HashClassOf(TAlgorithm algorithm) {
    switch (algorithm) {
    case TAlgorithm::SHA1:
        return THash_SHA1::Class();
    case TAlgorithm::SHA256:
        return THash_SHA256::Class();
    case TAlgorithm::SHA512:
        return THash_SHA512::Class();
    default:
        return THash_MD5::Class();
    }
}

std::string CRCText(uint32_t crc) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", crc);
    return text;
}

bool Abandoned(const std::atomic<bool>* abandon) {
    return abandon != nullptr && abandon->load(std::memory_order_relaxed);
}

// The abandon check and the caller's progress report in one sink, asked before every chunk.
class TAbandonSink final : public TProgressSink {
public:
    TAbandonSink(const std::atomic<bool>* abandon, TProgressSink* progress)
        : FAbandon(abandon), FProgress(progress) {}
    void Report(int64_t start, int64_t end, int64_t current) override {
        if (Abandoned(FAbandon))
            throw EDigestAbandoned();
        if (FProgress != nullptr)
            FProgress->Report(start, end, current);
    }

private:
    const std::atomic<bool>* FAbandon;
    TProgressSink* FProgress;
};

// The CRC engine's reader over a file, opened shared like HashFile's and read to its end the same
// way: a file that shrank or a failed read raises an error instead of ending the checksum early.
// Each chunk is a whole block where the stream holds it, for the engine to fold without a copy.
class TCRCFileReader {
public:
    TCRCFileReader(const std::filesystem::path& fileName, const std::atomic<bool>* abandon,
                   TProgressSink* progress, const TReadPlan& plan)
        : CurrentStream(fileName, plan), FToEnd(CurrentStream), FAbandon(abandon),
          FProgress(progress) {}

    int64_t Position() const { return FPosition; }

    // Empty at the end.
    std::span<const uint8_t> ReadChunk() {
        if (Abandoned(FAbandon))
            throw EDigestAbandoned();
        // Told once per 64 KiB, the most a chunk holds when there is a sink: a block at a time
        // goes by too fast to need telling more often.
        int64_t most = UINT32_MAX;
        if (FProgress != nullptr) {
            FProgress->Report(0, std::max(FToEnd.ReportedSize(), FPosition), FPosition);
            most = ProgressStep;
        }
        const std::span<const uint8_t> chunk = FToEnd.Next(most);
        FPosition += static_cast<int64_t>(chunk.size());
        return chunk;
    }

private:
    TFileStream CurrentStream;
    TFileReadToEnd FToEnd;
    const std::atomic<bool>* FAbandon;
    TProgressSink* FProgress;
    int64_t FPosition = 0;
    static constexpr int64_t ProgressStep = 64 << 10;
};

} // namespace

TAlgorithm AlgorithmOfIndex(int index) {
    return index >= 0 && index <= 3 ? static_cast<TAlgorithm>(index) : TAlgorithm::MD5;
}

EDigestAbandoned::EDigestAbandoned() : std::runtime_error("Digest abandoned") {}

TIncrementalDigest::TIncrementalDigest(TAlgorithm algorithm) {
    if (const std::optional<CRCKind> kind = CRCKindOf(algorithm)) {
        CRCPrepareKind(FCRC, *kind);
        FChecksum = CRCFeed(FCRC, nullptr, 0);
    } else {
        FHash = HashClassOf(algorithm).Create();
        FHash->StartDigest();
    }
}

void TIncrementalDigest::Feed(const void* data, std::size_t length) {
    // The engine counts in 32 bits per call; larger runs go in pieces.
    constexpr std::size_t Piece = std::size_t{1} << 30;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (std::size_t done = 0; done < length; done += Piece) {
        const std::size_t count = std::min(Piece, length - done);
        if (FHash)
            FHash->Feed(bytes + done, static_cast<int32_t>(count));
        else
            FChecksum = CRCFeed(FCRC, bytes + done, static_cast<uint32_t>(count));
    }
}

std::string TIncrementalDigest::Finish() {
    if (!FHash)
        return CRCText(FChecksum);
    FHash->FinishDigest();
    return FHash->DigestText(&TFormat_HEX::Class());
}

std::string DigestOfBuffer(TAlgorithm algorithm, const void* data, std::size_t length) {
    if (length <= INT32_MAX) {
        if (const std::optional<CRCKind> kind = CRCKindOf(algorithm))
            return CRCText(CRCOfBuffer(*kind, data, static_cast<uint32_t>(length)));
        return HashBuffer(HashClassOf(algorithm), data, static_cast<int32_t>(length),
                          &TFormat_HEX::Class());
    }
    TIncrementalDigest digest(algorithm);
    digest.Feed(data, length);
    return digest.Finish();
}

std::string DigestOfFile(TAlgorithm algorithm, const std::filesystem::path& fileName,
                         const std::atomic<bool>* abandon, TProgressSink* progress) {
    return DigestOfFileWithPlan(algorithm, fileName, abandon, progress, ReadPlanFor(algorithm));
}

TReadPlan ReadPlanFor(TAlgorithm algorithm) {
    TReadPlan plan = DefaultReadPlan;
    // The CRC folds a block many times faster than the system copies the next one: a helper
    // thread would only add hand-overs (corvanth-bench FileRead, 256 KiB blocks, a cached GiB:
    // 0.20 s without, 0.26 s with).
    if (CRCKindOf(algorithm))
        plan.ReadAhead = false;
    return plan;
}

std::string DigestOfFileWithPlan(TAlgorithm algorithm, const std::filesystem::path& fileName,
                                 const std::atomic<bool>* abandon, TProgressSink* progress,
                                 const TReadPlan& plan) {
    const std::optional<CRCKind> kind = CRCKindOf(algorithm);
    if (!kind) {
        // HashFile, with the plan.
        TFileStream stream(fileName, plan);
        TAbandonSink sink(abandon, progress);
        return HashStreamToEnd(HashClassOf(algorithm), stream, &TFormat_HEX::Class(),
                               abandon != nullptr || progress != nullptr ? &sink : nullptr);
    }
    TCRCFileReader reader(fileName, abandon, progress, plan);
    CRCState crc;
    CRCPrepareKind(crc, *kind);
    uint32_t checksum = CRCFeed(crc, nullptr, 0);
    for (std::span<const uint8_t> chunk; !(chunk = reader.ReadChunk()).empty();)
        checksum = CRCFeed(crc, chunk.data(), static_cast<uint32_t>(chunk.size()));
    if (progress != nullptr)
        progress->Report(0, reader.Position(), reader.Position());
    return CRCText(checksum);
}

std::string FailureReasonOf(const std::exception& error) {
    if (const auto* systemError = dynamic_cast<const std::system_error*>(&error))
        return systemError->code().message();
    if (const auto* openError = dynamic_cast<const EFOpenError*>(&error))
        return openError->SystemText();
    return error.what();
}
