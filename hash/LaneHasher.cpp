#include "hash/LaneHasher.h"

#include "hash/DigUtil.h"
#include "hash/WordOps.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr uint32_t MD5Start[] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};
constexpr uint32_t SHA1Start[] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
constexpr uint32_t SHA256Start[] = {0x6A09E667u, 0xBB67AE85u, 0x3C6EF372u, 0xA54FF53Au,
                                    0x510E527Fu, 0x9B05688Cu, 0x1F83D9ABu, 0x5BE0CD19u};

std::span<const uint32_t> StartOf(TCompressAlgorithm algorithm) {
    switch (algorithm) {
    case TCompressAlgorithm::MD5:
        return MD5Start;
    case TCompressAlgorithm::SHA1:
        return SHA1Start;
    case TCompressAlgorithm::SHA256:
        return SHA256Start;
    case TCompressAlgorithm::SHA512:
        break;
    }
    throw EDigException("No multi-buffer compression for this hash");
}

} // namespace

struct TLaneHasher::TLane {
    bool Active = false;
    bool InTail = false;
    const uint8_t* Next = nullptr; // the lane's next block
    std::size_t Blocks = 0;        // whole blocks left at Next
    TLaneMessage Message;
    uint8_t Tail[128] = {}; // the message's last bytes, the padding and the length
};

TLaneHasher::TLaneHasher(TCompressAlgorithm algorithm, const TLanePath& path)
    : FAlgorithm(algorithm), FPath(path), FWords(static_cast<int>(StartOf(algorithm).size())),
      FState(static_cast<std::size_t>(FWords * path.Lanes)),
      FLanes(static_cast<std::size_t>(path.Lanes)) {}

TLaneHasher::~TLaneHasher() {
    // Message bytes and states are as secret as the engine's block buffers.
    WipeBuffer(FState.data(), static_cast<int64_t>(FState.size() * sizeof(uint32_t)));
    for (TLane& lane : FLanes)
        WipeBuffer(lane.Tail, sizeof lane.Tail);
}

bool TLaneHasher::Refill(TLaneFeed& feed, int lane) {
    TLane& l = FLanes[static_cast<std::size_t>(lane)];
    if (!feed.Next(l.Message))
        return false;
    const std::span<const uint32_t> start = StartOf(FAlgorithm);
    for (int w = 0; w < FWords; ++w)
        FState[static_cast<std::size_t>(w * FPath.Lanes + lane)] =
            start[static_cast<std::size_t>(w)];
    l.Active = true;
    l.InTail = false;
    l.Next = l.Message.Data;
    l.Blocks = l.Message.Length / 64;
    return true;
}

void TLaneHasher::EnterTail(int lane) {
    TLane& l = FLanes[static_cast<std::size_t>(lane)];
    const std::size_t rest = l.Message.Length % 64;
    std::memset(l.Tail, 0, sizeof l.Tail);
    if (rest > 0)
        std::memcpy(l.Tail, l.Message.Data + (l.Message.Length - rest), rest);
    l.Tail[rest] = 0x80;
    // The 64-bit length in bits ends the last block; it takes a block of its own when the
    // padding byte leaves no room for it.
    const std::size_t blocks = rest < 56 ? 1 : 2;
    const uint64_t bits = static_cast<uint64_t>(l.Message.Length) * 8;
    uint8_t* field = l.Tail + 64 * blocks - 8;
    if (FAlgorithm == TCompressAlgorithm::MD5)
        StoreLE64(field, bits);
    else
        StoreBE64(field, bits);
    l.InTail = true;
    l.Next = l.Tail;
    l.Blocks = blocks;
}

void TLaneHasher::Finish(TLaneFeed& feed, int lane) {
    TLane& l = FLanes[static_cast<std::size_t>(lane)];
    uint8_t digest[32];
    for (int w = 0; w < FWords; ++w) {
        uint32_t& word = FState[static_cast<std::size_t>(w * FPath.Lanes + lane)];
        if (FAlgorithm == TCompressAlgorithm::MD5)
            StoreLE32(digest + 4 * w, word);
        else
            StoreBE32(digest + 4 * w, word);
        word = 0;
    }
    WipeBuffer(l.Tail, sizeof l.Tail);
    l.Active = false;
    const std::size_t length = static_cast<std::size_t>(4 * FWords);
    try {
        feed.Done(l.Message.Tag, digest, length);
    } catch (...) {
        WipeBuffer(digest, sizeof digest);
        throw;
    }
    WipeBuffer(digest, sizeof digest);
}

void TLaneHasher::Run(TLaneFeed& feed) {
    for (TLane& lane : FLanes)
        lane.Active = false;
    bool feedOpen = true;
    std::vector<const uint8_t*> pointers(FLanes.size());
    for (;;) {
        // Close the lanes whose segment ended, and fill the idle ones.
        int active = 0;
        for (int i = 0; i < FPath.Lanes; ++i) {
            TLane& lane = FLanes[static_cast<std::size_t>(i)];
            while (!(lane.Active && lane.Blocks > 0)) {
                if (lane.Active && !lane.InTail) {
                    EnterTail(i);
                } else {
                    if (lane.Active)
                        Finish(feed, i);
                    if (!feedOpen || !(feedOpen = Refill(feed, i)))
                        break;
                }
            }
            active += lane.Active ? 1 : 0;
        }
        if (active == 0)
            return;

        // As many blocks as every busy lane still has in its current segment; idle lanes
        // compress a busy lane's blocks alongside and their state is not read.
        std::size_t count = std::numeric_limits<std::size_t>::max();
        const uint8_t* busy = nullptr;
        for (const TLane& lane : FLanes)
            if (lane.Active) {
                count = std::min(count, lane.Blocks);
                busy = lane.Next;
            }
        for (std::size_t i = 0; i < FLanes.size(); ++i)
            pointers[i] = FLanes[i].Active ? FLanes[i].Next : busy;
        FPath.Run(FState.data(), pointers.data(), count);
        for (TLane& lane : FLanes)
            if (lane.Active) {
                lane.Next += 64 * count;
                lane.Blocks -= count;
            }
        FFill.Used += static_cast<uint64_t>(active) * count;
        FFill.Computed += static_cast<uint64_t>(FPath.Lanes) * count;
    }
}
