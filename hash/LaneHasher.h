#pragma once

#include "hash/LaneDispatch.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Many whole messages hashed at once, one per lane of a multi-buffer compression. A lane whose
// message ends is finished on its own and at once takes the next message, while the
// other lanes go on; so messages of any mix of lengths keep the lanes full. The digests are
// those of the single-stream engines (MD5, SHA-1, SHA-256, BLAKE2b), byte for byte.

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
    // The digest of the message with this tag (readable during the call).
    // Digests come in the order the messages end, not the order they were taken.
    virtual void Done(std::size_t tag, const uint8_t* digest, std::size_t length) = 0;
};

// How full the lanes were: blocks that carried a message against blocks compressed in all.
struct TLaneFill {
    uint64_t Used = 0;
    uint64_t Computed = 0;
    double Ratio() const { return Computed == 0 ? 1.0 : double(Used) / double(Computed); }
};

// The lanes' common part: which message each lane carries, how far it is, and the turns that
// close ended messages, refill idle lanes and compress every lane's next blocks at once. The
// algorithms differ in their state, their last blocks and their digest (below).
class TLaneEngine {
public:
    virtual ~TLaneEngine();
    TLaneEngine(const TLaneEngine&) = delete;
    TLaneEngine& operator=(const TLaneEngine&) = delete;

    // Hashes every message the feed gives until it has no more and every lane is done. An
    // exception from the feed leaves through Run; the hasher can run again afterwards.
    // Runtime cost O(total length / lanes) compressions, plus up to two blocks per message.
    // Not for use from two threads at once.
    void Run(TLaneFeed& feed);

    // Summed over every Run so far.
    const TLaneFill& Fill() const { return FFill; }

protected:
    struct TLane {
        bool Active = false;
        bool InTail = false;
        const uint8_t* Next = nullptr; // the lane's next block
        std::size_t Blocks = 0;        // whole blocks left at Next
        TLaneMessage Message;
        uint8_t Tail[128] = {}; // the message's last bytes, with the padding if any
    };

    TLaneEngine(int lanes, std::size_t blockSize);
    TLane& Lane(int lane) { return FLanes[static_cast<std::size_t>(lane)]; }

    // The lane's state for its new Message, and the whole blocks of its body (Blocks).
    virtual void Start(int lane) = 0;
    // The message's last blocks into Tail; sets Blocks.
    virtual void EnterTail(int lane) = 0;
    // Writes the lane's digest, clears its state and returns the digest's length.
    virtual std::size_t Digest(int lane, uint8_t* digest) = 0;
    // count blocks of every lane, from pointers[lane].
    virtual void Compress(const uint8_t* const* pointers, std::size_t count) = 0;

private:
    bool Refill(TLaneFeed& feed, int lane);
    void Finish(TLaneFeed& feed, int lane);

    int FLaneCount;
    std::size_t FBlockSize;
    std::vector<TLane> FLanes;
    TLaneFill FFill;
};

// MD5, SHA-1 and SHA-256: 32-bit words, and the padding with the message's length in bits.
class TLaneHasher final : public TLaneEngine {
public:
    // algorithm is MD5, SHA1 or SHA256; path one of LaneCompressions(algorithm).
    TLaneHasher(TCompressAlgorithm algorithm, const TLanePath& path);
    ~TLaneHasher() override;

private:
    void Start(int lane) override;
    void EnterTail(int lane) override;
    std::size_t Digest(int lane, uint8_t* digest) override;
    void Compress(const uint8_t* const* pointers, std::size_t count) override;

    TCompressAlgorithm FAlgorithm;
    TLanePath FPath;
    int FWords;
    std::vector<uint32_t> FState; // word by word, as the compression wants it
};

// BLAKE2b of any digest length: 64-bit words, a byte counter and a final flag per lane, and the
// last block (the zero block of an empty message) zero-filled, not padded.
class TBlake2bLaneHasher final : public TLaneEngine {
public:
    // bits: 8 to 512, a multiple of 8; path one of Blake2bLaneCompressions().
    TBlake2bLaneHasher(int bits, const TBlake2bLanePath& path);
    ~TBlake2bLaneHasher() override;

private:
    void Start(int lane) override;
    void EnterTail(int lane) override;
    std::size_t Digest(int lane, uint8_t* digest) override;
    void Compress(const uint8_t* const* pointers, std::size_t count) override;

    std::size_t FDigestLength;
    TBlake2bLanePath FPath;
    std::vector<uint64_t> FState; // word by word, as the compression wants it
    std::vector<uint64_t> FCounter, FIncrement, FLast;
};

// What the table of algorithms names for an algorithm with lanes.
struct TLaneFamily {
    // Whether a lane path is faster than the single stream on this CPU (PreferredLanePath).
    bool (*Pays)();
    // Lanes on the preferred path, for digests of `bits` bits (the algorithm's size where it has
    // only one); only where Pays.
    std::unique_ptr<TLaneEngine> (*Create)(int bits);
};

extern const TLaneFamily MD5Lanes, SHA1Lanes, SHA256Lanes, BLAKE2bLanes;
