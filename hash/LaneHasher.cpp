/*
 * Hashes many whole messages at once, one per lane of a multi-buffer compression. TLaneEngine::Run
 * repeats turns: it advances every lane (closing one that ended and refilling it from the feed),
 * then compresses the longest run of blocks that every busy lane still has, in one call. Each
 * message moves through Start (its state and whole body blocks), then EnterTail (its last block or
 * two in Tail), then Finish (Digest and hand-back). TLaneHasher supplies these steps for MD5,
 * SHA-1 and SHA-256 with length padding; TBlake2bLaneHasher supplies them with a byte counter and
 * a final flag. The TLaneFamily tables at the end build either one on the preferred path.
 */
#include "hash/LaneHasher.h"

#include "hash/Blake2bConstants.h"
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

// The span's length also sets FWords: 4, 5 or 8 words per lane.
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

TLaneEngine::TLaneEngine(int lanes, std::size_t blockSize)
    : FLaneCount(lanes), FBlockSize(blockSize), FLanes(static_cast<std::size_t>(lanes)) {}

TLaneEngine::~TLaneEngine() {
    // Message bytes are as secret as the engine's block buffers.
    for (TLane& lane : FLanes)
        WipeBuffer(lane.Tail, sizeof lane.Tail);
}

// On false the lane stays inactive; Start sets Blocks to the body's whole blocks, which may be 0.
bool TLaneEngine::Refill(TLaneFeed& feed, int lane) {
    TLane& l = Lane(lane);
    if (!feed.Next(l.Message))
        return false;
    l.Active = true;
    l.InTail = false;
    l.Next = l.Message.Data;
    Start(lane);
    return true;
}

// The 64-byte buffer fits the longest digest, BLAKE2b's 512 bits; it is wiped whether Done returns
// or throws.
void TLaneEngine::Finish(TLaneFeed& feed, int lane) {
    TLane& l = Lane(lane);
    uint8_t digest[64];
    const std::size_t length = Digest(lane, digest);
    WipeBuffer(l.Tail, sizeof l.Tail);
    l.Active = false;
    try {
        feed.Done(l.Message.Tag, digest, length);
    } catch (...) {
        WipeBuffer(digest, sizeof digest);
        throw;
    }
    WipeBuffer(digest, sizeof digest);
}

void TLaneEngine::Run(TLaneFeed& feed) {
    for (TLane& lane : FLanes)
        lane.Active = false;
    bool feedOpen = true;
    std::vector<const uint8_t*> pointers(FLanes.size());
    for (;;) {
        // Close the lanes whose segment ended, and fill the idle ones.
        int active = 0;
        for (int i = 0; i < FLaneCount; ++i) {
            TLane& lane = Lane(i);
            // A lane leaves this loop only with blocks to compress, or idle once the feed is
            // empty. An empty MD5 message has Blocks 0 after Start, so it goes straight to its
            // tail; one lane can also finish and refill several times in one turn.
            while (!(lane.Active && lane.Blocks > 0)) {
                if (lane.Active && !lane.InTail) {
                    EnterTail(i);
                    lane.InTail = true;
                    lane.Next = lane.Tail;
                } else {
                    if (lane.Active)
                        Finish(feed, i);
                    // Once Next has returned false, feedOpen stays false and the feed is not asked
                    // again in this Run.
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
        Compress(pointers.data(), count);
        for (TLane& lane : FLanes)
            if (lane.Active) {
                lane.Next += FBlockSize * count;
                lane.Blocks -= count;
            }
        // Example: 3 busy lanes of 4 and count 2 add 6 to Used and 8 to Computed.
        FFill.Used += static_cast<uint64_t>(active) * count;
        FFill.Computed += static_cast<uint64_t>(FLaneCount) * count;
    }
}

TLaneHasher::TLaneHasher(TCompressAlgorithm algorithm, const TLanePath& path)
    : TLaneEngine(path.Lanes, 64), FAlgorithm(algorithm), FPath(path),
      FWords(static_cast<int>(StartOf(algorithm).size())),
      FState(static_cast<std::size_t>(FWords * path.Lanes)) {}

TLaneHasher::~TLaneHasher() {
    WipeBuffer(FState.data(), static_cast<int64_t>(FState.size() * sizeof(uint32_t)));
}

void TLaneHasher::Start(int lane) {
    const std::span<const uint32_t> start = StartOf(FAlgorithm);
    for (int w = 0; w < FWords; ++w)
        FState[static_cast<std::size_t>(w * FPath.Lanes + lane)] =
            start[static_cast<std::size_t>(w)];
    // Example: 130 bytes give 2 body blocks; the other 2 bytes go to the tail.
    Lane(lane).Blocks = Lane(lane).Message.Length / 64;
}

void TLaneHasher::EnterTail(int lane) {
    TLane& l = Lane(lane);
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
    // MD5 takes its length and its digest words little-endian, SHA-1 and SHA-256 big-endian.
    if (FAlgorithm == TCompressAlgorithm::MD5)
        StoreLE64(field, bits);
    else
        StoreBE64(field, bits);
    l.Blocks = blocks;
}

std::size_t TLaneHasher::Digest(int lane, uint8_t* digest) {
    for (int w = 0; w < FWords; ++w) {
        uint32_t& word = FState[static_cast<std::size_t>(w * FPath.Lanes + lane)];
        if (FAlgorithm == TCompressAlgorithm::MD5)
            StoreLE32(digest + 4 * w, word);
        else
            StoreBE32(digest + 4 * w, word);
        word = 0;
    }
    return static_cast<std::size_t>(4 * FWords);
}

void TLaneHasher::Compress(const uint8_t* const* pointers, std::size_t count) {
    FPath.Run(FState.data(), pointers, count);
}

TBlake2bLaneHasher::TBlake2bLaneHasher(int bits, const TBlake2bLanePath& path)
    : TLaneEngine(path.Lanes, 128), FDigestLength(static_cast<std::size_t>(bits) / 8), FPath(path),
      FState(static_cast<std::size_t>(8 * path.Lanes)),
      FCounter(static_cast<std::size_t>(path.Lanes)),
      FIncrement(static_cast<std::size_t>(path.Lanes)),
      FLast(static_cast<std::size_t>(path.Lanes)) {
    // Checked after the members are built; e.g. 256 bits give a 32-byte digest.
    if (bits < 8 || bits > 512 || bits % 8 != 0)
        throw EDigException("Invalid BLAKE2b digest length");
}

TBlake2bLaneHasher::~TBlake2bLaneHasher() {
    WipeBuffer(FState.data(), static_cast<int64_t>(FState.size() * sizeof(uint64_t)));
}

void TBlake2bLaneHasher::Start(int lane) {
    const auto at = static_cast<std::size_t>(lane);
    const auto lanes = static_cast<std::size_t>(FPath.Lanes);
    for (std::size_t w = 0; w < 8; ++w)
        FState[w * lanes + at] = Blake2bIV[w];
    // Parameter block: digest length, no key, fan-out and depth 1.
    FState[at] ^= 0x01010000u ^ FDigestLength;
    FCounter[at] = 0;
    // Each body block adds 128 to the counter before it is compressed.
    FIncrement[at] = 128;
    FLast[at] = 0;
    // Every whole block but the one that ends the message, which may be whole too.
    const std::size_t length = Lane(lane).Message.Length;
    // Example: 128 bytes give 0 body blocks, so the whole block is the last; 129 bytes give 1 body
    // block and a 1-byte tail; 0 bytes give a tail of one zero block.
    Lane(lane).Blocks = length == 0 ? 0 : (length - 1) / 128;
}

void TBlake2bLaneHasher::EnterTail(int lane) {
    TLane& l = Lane(lane);
    // Same body as Start, so rest is 1 to 128, or 0 for the empty message.
    const std::size_t body = l.Message.Length == 0 ? 0 : (l.Message.Length - 1) / 128 * 128;
    const std::size_t rest = l.Message.Length - body;
    std::memset(l.Tail, 0, sizeof l.Tail);
    if (rest > 0)
        std::memcpy(l.Tail, l.Message.Data + body, rest);
    const auto at = static_cast<std::size_t>(lane);
    // The last block adds only its real bytes, so the counter ends at the message length: 129
    // bytes give 128 + 1.
    FIncrement[at] = rest;
    FLast[at] = ~uint64_t{0};
    l.Blocks = 1;
}

std::size_t TBlake2bLaneHasher::Digest(int lane, uint8_t* digest) {
    const auto at = static_cast<std::size_t>(lane);
    const auto lanes = static_cast<std::size_t>(FPath.Lanes);
    // Bytes come from the low end of each 64-bit word; e.g. a 20-byte digest takes words 0 and 1
    // whole and the low 4 bytes of word 2.
    for (std::size_t i = 0; i < FDigestLength; ++i)
        digest[i] = static_cast<uint8_t>(FState[i / 8 * lanes + at] >> (8 * (i % 8)));
    for (std::size_t w = 0; w < 8; ++w)
        FState[w * lanes + at] = 0;
    return FDigestLength;
}

void TBlake2bLaneHasher::Compress(const uint8_t* const* pointers, std::size_t count) {
    FPath.Run(FState.data(), FCounter.data(), FIncrement.data(), FLast.data(), pointers, count);
}

namespace {

template <TCompressAlgorithm Algorithm>
bool MDLanesPay() {
    return PreferredLanePath(Algorithm) != nullptr;
}

template <TCompressAlgorithm Algorithm>
std::unique_ptr<TLaneEngine> NewMDLanes(int) {
    return std::make_unique<TLaneHasher>(Algorithm, *PreferredLanePath(Algorithm));
}

bool Blake2bLanesPay() {
    return PreferredBlake2bLanePath() != nullptr;
}

// Dereferences the preferred path, so only where Blake2bLanesPay is true; bits is checked by the
// constructor.
std::unique_ptr<TLaneEngine> NewBlake2bLanes(int bits) {
    return std::make_unique<TBlake2bLaneHasher>(bits, *PreferredBlake2bLanePath());
}

} // namespace

const TLaneFamily MD5Lanes = {MDLanesPay<TCompressAlgorithm::MD5>,
                              NewMDLanes<TCompressAlgorithm::MD5>};
const TLaneFamily SHA1Lanes = {MDLanesPay<TCompressAlgorithm::SHA1>,
                               NewMDLanes<TCompressAlgorithm::SHA1>};
const TLaneFamily SHA256Lanes = {MDLanesPay<TCompressAlgorithm::SHA256>,
                                 NewMDLanes<TCompressAlgorithm::SHA256>};
const TLaneFamily BLAKE2bLanes = {Blake2bLanesPay, NewBlake2bLanes};
