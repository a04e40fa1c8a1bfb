#include "hash/FileDigest.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

constexpr CRCKind CRC32Kind = 7;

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

class TAbandonSink final : public TProgressSink {
public:
    explicit TAbandonSink(const std::atomic<bool>* abandon) : FAbandon(abandon) {}
    void Report(int64_t, int64_t, int64_t) override {
        if (Abandoned(FAbandon))
            throw EDigestAbandoned();
    }

private:
    const std::atomic<bool>* FAbandon;
};

// The CRC engine's reader over a file, opened shared like HashFile's and read to its end the same
// way: a file that shrank or a failed read raises an error instead of ending the checksum early.
// Each chunk is a whole block where the stream holds it, for the engine to fold without a copy.
class TCRCFileReader {
public:
    TCRCFileReader(const std::filesystem::path& fileName, const std::atomic<bool>* abandon,
                   const TReadPlan& plan)
        : CurrentStream(fileName, plan), FToEnd(CurrentStream), FAbandon(abandon) {}

    // Empty at the end.
    std::span<const uint8_t> ReadChunk() {
        if (Abandoned(FAbandon))
            throw EDigestAbandoned();
        return FToEnd.Next(UINT32_MAX);
    }

private:
    TFileStream CurrentStream;
    TFileReadToEnd FToEnd;
    const std::atomic<bool>* FAbandon;
};

} // namespace

TAlgorithm AlgorithmOfIndex(int index) {
    return index >= 0 && index <= 3 ? static_cast<TAlgorithm>(index) : TAlgorithm::MD5;
}

EDigestAbandoned::EDigestAbandoned() : std::runtime_error("Digest abandoned") {}

TIncrementalDigest::TIncrementalDigest(TAlgorithm algorithm) {
    if (algorithm == TAlgorithm::CRC32) {
        CRCPrepareKind(FCRC, CRC32Kind);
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
        if (algorithm == TAlgorithm::CRC32)
            return CRCText(CRCOfBuffer(CRC32Kind, data, static_cast<uint32_t>(length)));
        return HashBuffer(HashClassOf(algorithm), data, static_cast<int32_t>(length),
                          &TFormat_HEX::Class());
    }
    TIncrementalDigest digest(algorithm);
    digest.Feed(data, length);
    return digest.Finish();
}

std::string DigestOfFile(TAlgorithm algorithm, const std::filesystem::path& fileName,
                         const std::atomic<bool>* abandon) {
    return DigestOfFileWithPlan(algorithm, fileName, abandon, DefaultReadPlan);
}

std::string DigestOfFileWithPlan(TAlgorithm algorithm, const std::filesystem::path& fileName,
                                 const std::atomic<bool>* abandon, const TReadPlan& plan) {
    if (algorithm != TAlgorithm::CRC32) {
        // HashFile, with the plan.
        TFileStream stream(fileName, plan);
        TAbandonSink sink(abandon);
        return HashStreamToEnd(HashClassOf(algorithm), stream, &TFormat_HEX::Class(),
                               abandon != nullptr ? &sink : nullptr);
    }
    TCRCFileReader reader(fileName, abandon, plan);
    CRCState crc;
    CRCPrepareKind(crc, CRC32Kind);
    uint32_t checksum = CRCFeed(crc, nullptr, 0);
    for (std::span<const uint8_t> chunk; !(chunk = reader.ReadChunk()).empty();)
        checksum = CRCFeed(crc, chunk.data(), static_cast<uint32_t>(chunk.size()));
    return CRCText(checksum);
}
