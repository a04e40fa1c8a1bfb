#include "filehash/FileDigest.h"

#include "filehash/DigestFanOut.h"
#include "platform/Processors.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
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

// A file read straight into the fan-out's blocks, as TFileReadToEnd reads it, so that the bytes
// are copied once, by the system.
class TFanOutReads final : public TChunkSource {
public:
    TFanOutReads(TFileStream& stream, TDigestFanOut& fanOut) : FToEnd(stream), FFanOut(fanOut) {}
    std::span<const uint8_t> Next(int64_t count) override {
        const std::span<uint8_t> space = FFanOut.Space();
        const int64_t n =
            FToEnd.Read(space.data(), std::min(count, static_cast<int64_t>(space.size())));
        return {space.data(), static_cast<std::size_t>(n)};
    }
    int64_t ReportedEnd() const override { return FToEnd.ReportedEnd(); }
    const TFileIdentity& EndIdentity() const { return FToEnd.EndIdentity(); }

private:
    TFileReadToEnd FToEnd;
    TDigestFanOut& FFanOut;
};

// Blocks waiting for the slowest engine: enough to ride out a thread's turn off its core.
constexpr int FanOutSlots = 32;

// The engines of a set of algorithms, and the fan-out that feeds them.
class TDigestSetFeed {
public:
    TDigestSetFeed(TAlgorithmSet algorithms, const TAlgorithmMap<int>& bits, std::size_t blockSize,
                   bool threaded)
        : FMembers(MembersOf(algorithms)), FBits(bits) {
        std::vector<TDigestEngine*> fed;
        for (const TAlgorithm algorithm : FMembers) {
            FEngines.push_back(InfoOf(algorithm).Create(BitsOrDefault(algorithm, bits[algorithm])));
            fed.push_back(FEngines.back().get());
        }
        FFanOut.emplace(std::move(fed), blockSize, FanOutSlots, threaded && FMembers.size() > 1);
    }

    TDigestFanOut& FanOut() { return *FFanOut; }

    // Every digest of what the source gives, through the one read loop.
    TAlgorithmMap<std::string> Digests(TChunkSource& source, int64_t chunk,
                                       const std::atomic<bool>* abandon, TProgressSink* progress) {
        TFanOutFeed feed(*FFanOut);
        FeedToEnd(feed, source, 0, chunk, abandon, progress);
        FFanOut->Drain();
        TAlgorithmMap<std::string> digests;
        for (std::size_t k = 0; k < FMembers.size(); ++k)
            digests[FMembers[k]] =
                DigestText(*FEngines[k], BitsOrDefault(FMembers[k], FBits[FMembers[k]]));
        return digests;
    }

private:
    const std::vector<TAlgorithm> FMembers;
    const TAlgorithmMap<int> FBits;
    std::vector<std::unique_ptr<TDigestEngine>> FEngines;
    std::optional<TDigestFanOut> FFanOut; // goes before the engines it feeds
};

// Parts read by an engine's threads between two looks at abandon and progress: a few
// milliseconds of work.
constexpr int64_t PartsWindow = int64_t{32} << 20;

// Tells the sink positions counted from the file's start, for a read loop that begins where the
// parts end.
class TFromFileStart final : public TProgressSink {
public:
    explicit TFromFileStart(TProgressSink& sink) : FSink(sink) {}
    void Report(int64_t, int64_t end, int64_t current) override { FSink.Report(0, end, current); }

private:
    TProgressSink& FSink;
};

// The whole parts (TDigestEngine::ReadPart) of a file below its opened size, read and hashed by
// the engine's own threads where it reads by itself and the plan allows helper threads; returns
// where they end, 0 where it does not read them. A file too short for a few parts per core gains
// nothing from the threads. abandon is looked at before each part, the sink told before each
// window of parts, and on a failure told the end.
int64_t FeedParts(TDigestEngine& digest, TFileStream& stream, const TReadPlan& plan,
                  const std::atomic<bool>* abandon, TProgressSink* progress) {
    const auto part = static_cast<int64_t>(digest.ReadPart());
    const int64_t size = stream.OpenedSize();
    // The size first: asking for the cores costs a system call, once per small file.
    if (part == 0 || !plan.ReadAhead || size < 8 * part)
        return 0;
    const auto cores = static_cast<int64_t>(UsableCores());
    if (cores < 2 || size < 4 * part * cores)
        return 0;
    const int64_t end = size / part * part;
    const auto abandoned = [abandon] {
        return abandon != nullptr && abandon->load(std::memory_order_relaxed);
    };
    try {
        for (int64_t position = 0; position < end; position += PartsWindow) {
            if (abandoned())
                throw EDigestAbandoned();
            if (progress != nullptr)
                progress->Report(0, size, position);
            const int64_t length = std::min(PartsWindow, end - position);
            digest.FeedReads(static_cast<uint64_t>(length), [&](uint64_t offset, uint8_t* buffer,
                                                                std::size_t count) {
                if (abandoned())
                    throw EDigestAbandoned();
                const int64_t at = position + static_cast<int64_t>(offset);
                // A part comes whole: a file that ends before its opened size shrank while it
                // was read.
                for (std::size_t done = 0; done < count;) {
                    const int64_t n =
                        stream.ReadAt(buffer + done, static_cast<int64_t>(count - done),
                                      at + static_cast<int64_t>(done));
                    if (n == 0)
                        throw EReadError();
                    done += static_cast<std::size_t>(n);
                }
            });
        }
    } catch (...) {
        if (progress != nullptr) {
            try {
                progress->Report(0, size, size);
            } catch (...) {
            }
        }
        throw;
    }
    return end;
}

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
    return DigestOfFileAsRead(algorithm, fileName, abandon, progress, plan, bits).Text;
}

TFileDigest DigestOfFileAsRead(TAlgorithm algorithm, const std::filesystem::path& fileName,
                               const std::atomic<bool>* abandon, TProgressSink* progress,
                               const TReadPlan& plan, int bits) {
    const TAlgorithmInfo& row = InfoOf(algorithm);
    bits = BitsOrDefault(algorithm, bits);
    // Watched work is told and asked once per 64 KiB at most (or per window of parts read by
    // the engine's threads); unwatched work takes each block whole, where the stream holds it.
    const bool watched = abandon != nullptr || progress != nullptr;
    for (int attempt = 1;; ++attempt) {
        TFileStream stream(fileName, plan);
        const std::unique_ptr<TDigestEngine> digest = row.Create(bits);
        const int64_t start = FeedParts(*digest, stream, plan, abandon, progress);
        stream.Seek(start);
        TFileReadToEnd toEnd(stream);
        std::optional<TFromFileStart> fromStart;
        TProgressSink* sink = progress;
        if (progress != nullptr && start > 0)
            sink = &fromStart.emplace(*progress);
        FeedToEnd(*digest, toEnd, start, watched ? int64_t{64} << 10 : plan.BlockSize, abandon,
                  sink);
        const TFileIdentity& after = toEnd.EndIdentity();
        if (after == stream.OpenedIdentity())
            return {DigestText(*digest, bits), after};
        if (attempt == ReadAttempts)
            throw EFileChanged();
    }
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

namespace {

// The set's digests (several) from one read of the opened stream, with the file's identity when
// the read found its end.
TFileDigests DigestsOfStream(TAlgorithmSet algorithms, TFileStream& stream,
                             const std::atomic<bool>* abandon, TProgressSink* progress,
                             const TReadPlan& plan, const TAlgorithmMap<int>& bits, bool threaded) {
    // Less than a block is hashed on this thread anyway: no blocks are taken for it.
    threaded = threaded && stream.OpenedSize() >= plan.BlockSize;
    TDigestSetFeed feed(algorithms, bits, static_cast<std::size_t>(plan.BlockSize), threaded);
    const bool watched = abandon != nullptr || progress != nullptr;
    const int64_t chunk = watched ? int64_t{64} << 10 : plan.BlockSize;
    TFileDigests digests;
    if (threaded) {
        TFanOutReads reads(stream, feed.FanOut());
        digests.Texts = feed.Digests(reads, chunk, abandon, progress);
        digests.Identity = reads.EndIdentity();
    } else {
        TFileReadToEnd toEnd(stream);
        digests.Texts = feed.Digests(toEnd, chunk, abandon, progress);
        digests.Identity = toEnd.EndIdentity();
    }
    return digests;
}

} // namespace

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
    return DigestsOfStream(algorithms, stream, abandon, progress, plan, bits, threaded).Texts;
}

TFileDigests DigestsOfFileAsRead(TAlgorithmSet algorithms, const std::filesystem::path& fileName,
                                 const std::atomic<bool>* abandon, TProgressSink* progress,
                                 const TAlgorithmMap<int>& bits) {
    const std::vector<TAlgorithm> members = MembersOf(algorithms);
    const TReadPlan plan = ReadPlanFor(algorithms);
    if (members.size() == 1) {
        const TAlgorithm algorithm = members.front();
        TFileDigest digest =
            DigestOfFileAsRead(algorithm, fileName, abandon, progress, plan, bits[algorithm]);
        TFileDigests digests;
        digests.Texts[algorithm] = std::move(digest.Text);
        digests.Identity = digest.Identity;
        return digests;
    }
    for (int attempt = 1;; ++attempt) {
        TFileStream stream(fileName, plan);
        TFileDigests digests =
            DigestsOfStream(algorithms, stream, abandon, progress, plan, bits, UsableCores() > 1);
        if (digests.Identity == stream.OpenedIdentity())
            return digests;
        if (attempt == ReadAttempts)
            throw EFileChanged();
    }
}

TAlgorithmMap<std::string> DigestsOfSource(TAlgorithmSet algorithms, TChunkSource& source,
                                           int64_t chunk, const std::atomic<bool>* abandon,
                                           TProgressSink* progress, const TAlgorithmMap<int>& bits,
                                           std::size_t blockSize, bool threaded) {
    TDigestSetFeed feed(algorithms, bits, blockSize, threaded);
    return feed.Digests(source, chunk, abandon, progress);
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
