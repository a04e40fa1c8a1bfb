#include "filehash/FileLanes.h"

#include "hash/DigFmt.h"
#include "hash/DigUtil.h"
#include "io/DigStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

namespace {

std::unique_ptr<TLaneEngine> NewLanes(TAlgorithm algorithm, int bits) {
    const TLaneFamily* lanes = InfoOf(algorithm).Lanes;
    if (lanes == nullptr || !lanes->Pays())
        throw EDigException("No multi-buffer compression for this hash");
    return lanes->Create(bits);
}

bool LanesTurnedOff() {
    static const bool off = [] {
        const char* value = std::getenv("CORVANTH_LANES");
        return value != nullptr && std::strcmp(value, "0") == 0;
    }();
    return off;
}

// Room for a whole small file and then some: every read asks at least the file stream's block
// size, which the stream reads straight into this memory rather than through its own buffer.
constexpr int64_t BufferCapacity = TFileLanes::LaneFileLimit + TFileStream::BlockSize;

} // namespace

bool TFileLanes::Serve(TAlgorithm algorithm) {
    const TLaneFamily* lanes = InfoOf(algorithm).Lanes;
    return lanes != nullptr && lanes->Pays() && !LanesTurnedOff();
}

TFileLanes::TFileLanes(TAlgorithm algorithm, int bits)
    : FAlgorithm(algorithm), FBits(BitsOrDefault(algorithm, bits)),
      FHasher(NewLanes(algorithm, FBits)) {}

void TFileLanes::SetBits(int bits) {
    bits = BitsOrDefault(FAlgorithm, bits);
    if (bits != FBits) {
        FHasher = NewLanes(FAlgorithm, bits);
        FBits = bits;
    }
}

TFileLanes::~TFileLanes() {
    for (std::size_t i = 0; i < FBuffers.size(); ++i)
        WipeBuffer(FBuffers[i].get(), FBufferUsed[i]);
}

// Opens and reads the files in turn as lanes come free; each message's buffer returns to the
// free list when its digest is done.
class TFileLanes::TFeed : public TLaneFeed {
public:
    TFeed(TFileLanes& owner, std::span<const std::filesystem::path> files, const TReadPlan& plan,
          const std::atomic<bool>* abandon, std::vector<TOutcome>& outcomes)
        : FOwner(owner), FFiles(files), FPlan(plan), FAbandon(abandon), FOutcomes(outcomes),
          FBufferOf(files.size()) {
        for (std::size_t i = 0; i < owner.FBuffers.size(); ++i)
            FFree.push_back(i);
    }

    bool Next(TLaneMessage& message) override {
        while (FNext < FFiles.size()) {
            const std::size_t file = FNext++;
            if (FAbandon != nullptr && *FAbandon) {
                FOutcomes[file].Error = std::make_exception_ptr(EDigestAbandoned());
                continue;
            }
            try {
                if (ReadWhole(file, message))
                    return true;
            } catch (...) {
                FOutcomes[file].Error = std::current_exception();
            }
        }
        return false;
    }

    void Done(std::size_t tag, const uint8_t* digest, std::size_t length) override {
        FOutcomes[tag].Digest = TFormat_HEX::FormatBytes(digest, static_cast<int32_t>(length));
        FFree.push_back(FBufferOf[tag]);
    }

private:
    void SetOutcome(std::size_t file, TFileDigest digest) {
        FOutcomes[file].Digest = std::move(digest.Text);
        FOutcomes[file].Identity = digest.Identity;
    }

    std::size_t TakeBuffer() {
        if (FFree.empty()) {
            FOwner.FBuffers.push_back(NewBlockBuffer(static_cast<std::size_t>(BufferCapacity)));
            FOwner.FBufferUsed.push_back(0);
            return FOwner.FBuffers.size() - 1;
        }
        const std::size_t buffer = FFree.back();
        FFree.pop_back();
        return buffer;
    }

    // Reads the file into a free buffer and makes it the message; false when the file was
    // hashed here instead, being too large to share the lanes.
    bool ReadWhole(std::size_t file, TLaneMessage& message) {
        const std::filesystem::path& path = FFiles[file];
        TFileStream stream(path, FPlan);
        TFileReadToEnd reader(stream);
        if (reader.ReportedSize() > LaneFileLimit) {
            SetOutcome(file, DigestOfFileAsRead(FOwner.FAlgorithm, path, nullptr, nullptr, FPlan,
                                                FOwner.FBits));
            return false;
        }
        const std::size_t buffer = TakeBuffer();
        uint8_t* bytes = FOwner.FBuffers[buffer].get();
        int64_t& used = FOwner.FBufferUsed[buffer];
        int64_t length = 0;
        std::optional<std::string> whole; // the digest, where the file was too large for a lane
        try {
            length = reader.Read(bytes, BufferCapacity);
            used = std::max(used, length);
            if (length > LaneFileLimit) {
                // It held more than it reported: on with the single stream to its end.
                TIncrementalDigest digest(FOwner.FAlgorithm, FOwner.FBits);
                for (int64_t n = length; n > 0; n = reader.Read(bytes, BufferCapacity)) {
                    used = std::max(used, n);
                    digest.Feed(bytes, static_cast<std::size_t>(n));
                }
                whole = digest.Finish();
            }
        } catch (...) {
            used = BufferCapacity; // a failed read may have left any part of it filled
            FFree.push_back(buffer);
            throw;
        }
        const bool changed = reader.EndIdentity() != stream.OpenedIdentity();
        if (whole || changed) {
            FFree.push_back(buffer);
            // Changed while it was read: read again, alone, until it holds still.
            if (changed)
                SetOutcome(file, DigestOfFileAsRead(FOwner.FAlgorithm, path, nullptr, nullptr,
                                                    FPlan, FOwner.FBits));
            else
                SetOutcome(file, {std::move(*whole), stream.OpenedIdentity()});
            return false;
        }
        FBufferOf[file] = buffer;
        FOutcomes[file].Identity = stream.OpenedIdentity();
        message = {bytes, static_cast<std::size_t>(length), file};
        return true;
    }

    TFileLanes& FOwner;
    std::span<const std::filesystem::path> FFiles;
    const TReadPlan& FPlan;
    const std::atomic<bool>* FAbandon;
    std::vector<TOutcome>& FOutcomes;
    std::vector<std::size_t> FBufferOf; // per file, the buffer its message lies in
    std::vector<std::size_t> FFree;
    std::size_t FNext = 0;
};

std::vector<TFileLanes::TOutcome>
TFileLanes::DigestFiles(std::span<const std::filesystem::path> files, const TReadPlan& plan,
                        const std::atomic<bool>* abandon) {
    std::vector<TOutcome> outcomes(files.size());
    TFeed feed(*this, files, plan, abandon, outcomes);
    const TLaneFill before = FHasher->Fill();
    FHasher->Run(feed);
    FFill.Used += FHasher->Fill().Used - before.Used;
    FFill.Computed += FHasher->Fill().Computed - before.Computed;
    return outcomes;
}

namespace {

struct TLanesPool {
    std::mutex Lock;
    std::vector<std::unique_ptr<TFileLanes>> Idle;
};

TLanesPool& Pool() {
    static TLanesPool pool;
    return pool;
}

} // namespace

TBorrowedLanes::TBorrowedLanes(TAlgorithm algorithm, int bits) {
    bits = BitsOrDefault(algorithm, bits);
    {
        TLanesPool& pool = Pool();
        const std::lock_guard lock(pool.Lock);
        // Lanes of the same length if any are idle, else of another length, whose buffers serve
        // as well: each length would otherwise keep lanes of its own.
        auto idle = std::find_if(pool.Idle.begin(), pool.Idle.end(),
                                 [&](const std::unique_ptr<TFileLanes>& each) {
                                     return each->Algorithm() == algorithm && each->Bits() == bits;
                                 });
        if (idle == pool.Idle.end())
            idle = std::find_if(pool.Idle.begin(), pool.Idle.end(),
                                [&](const std::unique_ptr<TFileLanes>& each) {
                                    return each->Algorithm() == algorithm;
                                });
        if (idle != pool.Idle.end()) {
            FLanes = std::move(*idle);
            pool.Idle.erase(idle);
        }
    }
    if (FLanes)
        FLanes->SetBits(bits);
    else
        FLanes = std::make_unique<TFileLanes>(algorithm, bits);
}

TBorrowedLanes::~TBorrowedLanes() {
    TLanesPool& pool = Pool();
    const std::lock_guard lock(pool.Lock);
    pool.Idle.push_back(std::move(FLanes));
}
