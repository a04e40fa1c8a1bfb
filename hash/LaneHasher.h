#pragma once

#include "hash/LaneDispatch.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Many whole messages hashed at once, one per lane of a multi-buffer compression. A lane whose
// message ends is padded and closed on its own and at once takes the next message, while the
// other lanes go on; so messages of any mix of lengths keep the lanes full. The digests are
// those of the single-stream classes (MD5, SHA-1, SHA-256), byte for byte.

// A message: its bytes stay readable and unchanged until its digest is handed back.
struct TLaneMessage {
    const uint8_t* Data = nullptr;
    std::size_t Length = 0;
    std::size_t Tag = 0; // the caller's name for it, handed back with the digest
};

// Where the lanes take their messages from and hand their digests to.
class TLaneFeed {
public:
    virtual ~TLaneFeed() = default;
    // The next message to hash, or false when there are no more.
    virtual bool Next(TLaneMessage& message) = 0;
    // The digest of the message with this tag (16, 20 or 32 bytes, readable during the call).
    // Digests come in the order the messages end, not the order they were taken.
    virtual void Done(std::size_t tag, const uint8_t* digest, std::size_t length) = 0;
};

// How full the lanes were: blocks that carried a message against blocks compressed in all.
struct TLaneFill {
    uint64_t Used = 0;
    uint64_t Computed = 0;
    double Ratio() const { return Computed == 0 ? 1.0 : double(Used) / double(Computed); }
};

class TLaneHasher {
public:
    // algorithm is MD5, SHA1 or SHA256; path one of LaneCompressions(algorithm).
    TLaneHasher(TCompressAlgorithm algorithm, const TLanePath& path);
    ~TLaneHasher();
    TLaneHasher(const TLaneHasher&) = delete;
    TLaneHasher& operator=(const TLaneHasher&) = delete;

    // Hashes every message the feed gives until it has no more and every lane is done. An
    // exception from the feed leaves through Run; the hasher can run again afterwards.
    // Runtime cost O(total length / lanes) compressions, plus up to two blocks per message.
    void Run(TLaneFeed& feed);

    // Summed over every Run so far.
    const TLaneFill& Fill() const { return FFill; }

private:
    struct TLane;

    bool Refill(TLaneFeed& feed, int lane);
    void EnterTail(int lane);
    void Finish(TLaneFeed& feed, int lane);

    TCompressAlgorithm FAlgorithm;
    TLanePath FPath;
    int FWords;
    std::vector<uint32_t> FState; // word by word, as the compression wants it
    std::vector<TLane> FLanes;
    TLaneFill FFill;
};
