#pragma once

#include "hash/DigestEngine.h"
#include "io/BlockBuffer.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

// Feeds several engines the same bytes on every usable core, so that one read serves them all
// in about the time of the slowest. The bytes are copied into blocks of blockSize, of which
// slotCount are in use at most: a block is reused once every engine has hashed it, and Feed
// waits while none is free, so a slow engine holds back the reader instead of memory growing.
// One thread per core beside the caller's (and no more than there are engines) takes blocks
// to engines, always to the engine furthest behind that no other thread is feeding; the
// caller's thread does the same while it waits for a free block. So no more threads run than
// there are cores, and the slowest engine never waits for a core while a faster one runs.
// The threads start with the first full block: input of less than a block is hashed on the
// caller's thread, without them. Without threads (threaded false) every engine is fed on the
// caller's thread as the bytes come. Runtime cost: one copy of each byte (none for bytes read
// straight into Space()), a lock per block and engine.
class TDigestFanOut {
public:
    // The engines stay the caller's and must outlive this object.
    TDigestFanOut(std::vector<TDigestEngine*> engines, std::size_t blockSize, int slotCount,
                  bool threaded);
    // Stops the threads at their next block and joins them: what was not drained is lost.
    ~TDigestFanOut();
    TDigestFanOut(const TDigestFanOut&) = delete;
    TDigestFanOut& operator=(const TDigestFanOut&) = delete;

    // Bytes at the start of Space() are taken where they lie, without a copy.
    void Feed(const uint8_t* data, std::size_t length);
    // Where the next bytes fed go: a caller that reads them straight into it spares their copy.
    // Valid until the next Feed; empty without threads.
    std::span<uint8_t> Space();
    // Waits until every engine has taken every byte fed; raises what an engine raised. The
    // engines may then be finished. Call once, after the last Feed.
    void Drain();

private:
    struct TSlot {
        TBlockBuffer Data;
        std::size_t Fill = 0;
        int Pending = 0;      // engines that have yet to hash it
        bool Touched = false; // it may hold bytes of the input, to be wiped
    };

    void Run();
    // Hands the current block to the engines and moves on to the next, once it is free.
    void Publish();
    // Feeds engines on the caller's thread until done() holds; the lock is held.
    template <typename TDone>
    void HelpUntil(std::unique_lock<std::mutex>& lock, TDone done);
    // The engine furthest behind that has a block to take and no thread feeding it, if any.
    std::optional<std::size_t> NextEngine() const;
    // Feeds the engine its next block, with the lock released meanwhile.
    void FeedNext(std::unique_lock<std::mutex>& lock, std::size_t engine);
    TSlot& Current() { return FSlots[FPublished % FSlots.size()]; }

    const std::vector<TDigestEngine*> FEngines;
    const std::size_t FBlockSize;
    const bool FThreaded;
    std::vector<TSlot> FSlots;

    std::mutex FLock;
    std::condition_variable FWork; // to the threads: a block was published, or stop
    std::condition_variable FFree; // to the caller: an engine finished a block
    uint64_t FPublished = 0;       // blocks handed to the engines so far
    struct TEngineState {
        uint64_t Fed = 0;    // blocks it has taken
        bool Busy = false;   // a thread is feeding it
        bool Failed = false; // it raised, and takes no more
    };
    std::vector<TEngineState> FStates;
    bool FStop = false;
    std::exception_ptr FError; // the first an engine raised
    std::vector<std::thread> FThreads;
};
