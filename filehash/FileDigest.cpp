#include "filehash/FileDigest.h"

#include "filehash/DigestFanOut.h"
#include "platform/Processors.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <system_error>
#include <vector>

namespace {

// The one read loop feeds the fan-out as it would feed one engine; the fan-out finishes nothing.
class TFanOutFeed final : public TDigestEngine {
public:
    explicit TFanOutFeed(TDigestFanOut& fanOut) : FFanOut(fanOut) {}
    void Feed(const uint8_t* data, std::size_t length) override { FFanOut.Feed(data, length); }
    void Finish(uint8_t*) override {}

private:
    TDigestFanOut& FFanOut;
};

std::vector<TAlgorithm> MembersOf(TAlgorithmSet algorithms) {
    std::vector<TAlgorithm> members;
    for (const TAlgorithmInfo& row : Algorithms())
        if (algorithms.Has(row.Id))
            members.push_back(row.Id);
    return members;
}

// Blocks waiting for the slowest engine: enough to ride out a thread's turn off its core.
constexpr int FanOutSlots = 8;

} // namespace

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
    TFileStream stream(fileName, plan);
    TFileReadToEnd toEnd(stream);
    const TAlgorithmInfo& row = InfoOf(algorithm);
    bits = BitsOrDefault(algorithm, bits);
    const std::unique_ptr<TDigestEngine> digest = row.Create(bits);
    // Watched work is told and asked once per 64 KiB at most; unwatched work takes each block
    // whole, where the stream holds it.
    const bool watched = abandon != nullptr || progress != nullptr;
    FeedToEnd(*digest, toEnd, 0, watched ? int64_t{64} << 10 : plan.BlockSize, abandon, progress);
    return DigestText(*digest, bits);
}

TReadPlan ReadPlanFor(TAlgorithmSet algorithms) {
    const std::vector<TAlgorithm> members = MembersOf(algorithms);
    if (members.size() == 1)
        return ReadPlanFor(members.front());
    TReadPlan plan = DefaultReadPlan;
    plan.ReadAhead = false;
    for (const TAlgorithm algorithm : members)
        plan.BlockSize = std::max(plan.BlockSize, InfoOf(algorithm).ReadBlock);
    return plan;
}

TAlgorithmMap<std::string> DigestsOfFile(TAlgorithmSet algorithms,
                                         const std::filesystem::path& fileName,
                                         const std::atomic<bool>* abandon, TProgressSink* progress,
                                         const TAlgorithmMap<int>& bits) {
    return DigestsOfFileWithPlan(algorithms, fileName, abandon, progress, ReadPlanFor(algorithms),
                                 bits, UsableCores() > 1);
}

TAlgorithmMap<std::string> DigestsOfFileWithPlan(TAlgorithmSet algorithms,
                                                 const std::filesystem::path& fileName,
                                                 const std::atomic<bool>* abandon,
                                                 TProgressSink* progress, const TReadPlan& plan,
                                                 const TAlgorithmMap<int>& bits, bool threaded) {
    const std::vector<TAlgorithm> members = MembersOf(algorithms);
    if (members.size() == 1) {
        TAlgorithmMap<std::string> digests;
        const TAlgorithm algorithm = members.front();
        digests[algorithm] =
            DigestOfFileWithPlan(algorithm, fileName, abandon, progress, plan, bits[algorithm]);
        return digests;
    }
    TFileStream stream(fileName, plan);
    TFileReadToEnd toEnd(stream);
    const bool watched = abandon != nullptr || progress != nullptr;
    return DigestsOfSource(algorithms, toEnd, watched ? int64_t{64} << 10 : plan.BlockSize, abandon,
                           progress, bits, static_cast<std::size_t>(plan.BlockSize), threaded);
}

TAlgorithmMap<std::string> DigestsOfSource(TAlgorithmSet algorithms, TChunkSource& source,
                                           int64_t chunk, const std::atomic<bool>* abandon,
                                           TProgressSink* progress, const TAlgorithmMap<int>& bits,
                                           std::size_t blockSize, bool threaded) {
    const std::vector<TAlgorithm> members = MembersOf(algorithms);
    std::vector<std::unique_ptr<TDigestEngine>> engines;
    std::vector<TDigestEngine*> fed;
    for (const TAlgorithm algorithm : members) {
        engines.push_back(InfoOf(algorithm).Create(BitsOrDefault(algorithm, bits[algorithm])));
        fed.push_back(engines.back().get());
    }
    TDigestFanOut fanOut(fed, blockSize, FanOutSlots, threaded && members.size() > 1);
    TFanOutFeed feed(fanOut);
    FeedToEnd(feed, source, 0, chunk, abandon, progress);
    fanOut.Drain();
    TAlgorithmMap<std::string> digests;
    for (std::size_t k = 0; k < members.size(); ++k)
        digests[members[k]] = DigestText(*engines[k], BitsOrDefault(members[k], bits[members[k]]));
    return digests;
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
