/*
 * Runs one helper thread that fills fixed-size slots with consecutive file blocks while the reader
 * works on another block. Slot indices move under FLock between FFree (slots to fill), FFilled
 * (slots queued in file order) and FHeld (the slot the reader has). Next gives back the held slot,
 * restarts the helper where the requested offset breaks the sequence, and waits on FDone; the
 * helper waits on FWake. FGeneration marks reads that began before a drop or a stop, so their
 * results are discarded.
 */
#include "io/ReadAhead.h"

#include "hash/DigUtil.h"
#include "io/StreamErrors.h"

#include <algorithm>
#include <utility>

namespace {

// The helper's next offset when nothing is under way: no reader's offset matches it.
constexpr int64_t NoOffset = -1;

} // namespace

TReadAhead::TReadAhead(TReader reader, int64_t blockSize, int slotCount)
    : FReader(std::move(reader)), FBlockSize(blockSize), FSlots(std::max(slotCount, 2)) {
    for (int i = 0; i < static_cast<int>(FSlots.size()); ++i) {
        FSlots[i].Data = NewBlockBuffer(static_cast<std::size_t>(blockSize));
        FFree.push_back(i);
    }
    // The thread starts last, after every slot is allocated and free. FEnded starts true, so the
    // helper waits until the first Next restarts it.
    FHelper = std::thread([this] { Run(); });
}

TReadAhead::~TReadAhead() {
    {
        std::lock_guard guard(FLock);
        FStop = true;
        ++FGeneration;
    }
    FWake.notify_one();
    FHelper.join();
    for (TSlot& slot : FSlots)
        WipeBuffer(slot.Data.get(), FBlockSize);
}

void TReadAhead::Run() {
    std::unique_lock lock(FLock);
    for (;;) {
        FWake.wait(lock, [this] { return FStop || (!FEnded && !FFree.empty()); });
        if (FStop)
            return;
        const int index = FFree.back();
        FFree.pop_back();
        TSlot& slot = FSlots[index];
        const int64_t offset = FNextOffset;
        const uint64_t generation = FGeneration;
        // The read runs without the lock, so the reader can take filled blocks meanwhile; the
        // offset and generation were copied before unlocking.
        lock.unlock();
        int64_t fill = 0;
        bool failed = false;
        try {
            fill = FReader(slot.Data.get(), FBlockSize, offset);
        } catch (...) {
            failed = true;
        }
        lock.lock();
        // A stale read (the generation moved) or an empty one puts the slot back. Only a current
        // one ends the reading and records whether it failed.
        if (generation != FGeneration || fill == 0) {
            FFree.push_back(index);
            if (generation == FGeneration) {
                FEnded = true;
                FFailed = failed;
                FDone.notify_one();
            }
            continue;
        }
        slot.Start = offset;
        slot.Fill = fill;
        FFilled.push_back(index);
        // The next block starts where this one stopped: a short block of 100 bytes at 0 makes the
        // next read start at 100.
        FNextOffset = offset + fill;
        FDone.notify_one();
    }
}

void TReadAhead::DropPending() {
    FFree.insert(FFree.end(), FFilled.begin(), FFilled.end());
    FFilled.clear();
    if (FHeld >= 0)
        FFree.push_back(FHeld);
    FHeld = -1;
    ++FGeneration;
    FFailed = false;
}

void TReadAhead::RestartAt(int64_t offset) {
    FNextOffset = offset;
    FEnded = false;
    FFailed = false;
    FWake.notify_one();
}

TReadAhead::TBlock TReadAhead::Next(int64_t offset) {
    std::unique_lock lock(FLock);
    if (FHeld >= 0) {
        FFree.push_back(FHeld);
        FHeld = -1;
        FWake.notify_one();
    }
    // This is the offset a reader going on in order would ask for: the first queued block's start,
    // or else where the helper reads next.
    const int64_t expected = FFilled.empty() ? FNextOffset : FSlots[FFilled.front()].Start;
    if (offset != expected) {
        DropPending();
        RestartAt(offset);
    }
    FDone.wait(lock, [this] { return !FFilled.empty() || FEnded; });
    if (!FFilled.empty()) {
        FHeld = FFilled.front();
        FFilled.erase(FFilled.begin());
        return {FSlots[FHeld].Data.get(), FSlots[FHeld].Fill};
    }
    // The end or the failure is reported once; the next call asks the file again.
    const bool failed = FFailed;
    // NoOffset matches no offset, so the next call drops everything and restarts the helper at the
    // offset it asks for.
    FNextOffset = NoOffset;
    if (failed)
        throw EReadError();
    return {nullptr, 0};
}

void TReadAhead::Pause() {
    std::lock_guard guard(FLock);
    DropPending();
    // FEnded keeps the helper waiting until a Next restarts it.
    FEnded = true;
    FNextOffset = NoOffset;
}
