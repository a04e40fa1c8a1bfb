/*
 * Hashes one stream of bytes with several engines at once by copying it into a ring of blocks that
 * engines take in turn. Feed fills the current block, Publish hands it out and moves on, and Drain
 * waits for every engine before reporting the first failure. FPublished and each engine's Fed
 * count blocks, so block n sits in slot n % slot count. All shared state is guarded by FLock, and
 * engines run only while it is released. Threads start lazily on the first Publish.
 */
#include "filehash/DigestFanOut.h"

#include "hash/DigUtil.h"
#include "platform/Processors.h"

#include <algorithm>
#include <cstring>
#include <utility>

TDigestFanOut::TDigestFanOut(std::vector<TDigestEngine*> engines, std::size_t blockSize,
                             int slotCount, bool threaded)
    : FEngines(std::move(engines)), FBlockSize(blockSize), FThreaded(threaded),
      FStates(FEngines.size()) {
    if (!FThreaded)
        return;
    // At least two slots, so the reader can fill one block while the engines hash another.
    FSlots.resize(static_cast<std::size_t>(std::max(slotCount, 2)));
    // The first block serves input that never starts the threads; the others wait until then.
    FSlots.front().Data = NewBlockBuffer(FBlockSize);
}

TDigestFanOut::~TDigestFanOut() {
    {
        const std::lock_guard lock(FLock);
        FStop = true;
    }
    FWork.notify_all();
    for (std::thread& thread : FThreads)
        thread.join();
    for (TSlot& slot : FSlots)
        if (slot.Touched)
            WipeBuffer(slot.Data.get(), static_cast<int64_t>(FBlockSize));
}

void TDigestFanOut::Feed(const uint8_t* data, std::size_t length) {
    if (!FThreaded) {
        for (TDigestEngine* engine : FEngines)
            engine->Feed(data, length);
        return;
    }
    while (length > 0) {
        TSlot& slot = Current();
        slot.Touched = true;
        const std::size_t taken = std::min(length, FBlockSize - slot.Fill);
        // The pointers are equal when the caller read straight into Space(), and the bytes are
        // already in place.
        if (data != slot.Data.get() + slot.Fill)
            std::memcpy(slot.Data.get() + slot.Fill, data, taken);
        slot.Fill += taken;
        data += taken;
        length -= taken;
        if (slot.Fill == FBlockSize)
            Publish();
    }
}

std::span<uint8_t> TDigestFanOut::Space() {
    if (!FThreaded)
        return {};
    TSlot& slot = Current();
    slot.Touched = true;
    return {slot.Data.get() + slot.Fill, FBlockSize - slot.Fill};
}

void TDigestFanOut::Publish() {
    // Only the first Publish finds no threads, so the extra buffers and the threads are set up
    // here.
    if (FThreads.empty()) {
        for (std::size_t k = 1; k < FSlots.size(); ++k)
            FSlots[k].Data = NewBlockBuffer(FBlockSize);
        // The caller's thread is one of the cores' workers.
        const std::size_t cores = std::max(UsableCores(), 2u) - 1;
        for (std::size_t k = 0; k < std::min(cores, FEngines.size()); ++k)
            FThreads.emplace_back([this] { Run(); });
    }
    std::unique_lock lock(FLock);
    // After the increment, Current() is the next block to fill. With 32 slots, publishing block 32
    // waits here until every engine has taken block 0, which shares its slot.
    Current().Pending = static_cast<int>(FEngines.size());
    ++FPublished;
    FWork.notify_all();
    HelpUntil(lock, [this] { return Current().Pending == 0; });
    // The freed block is refilled from its start.
    Current().Fill = 0;
}

void TDigestFanOut::Drain() {
    if (!FThreaded)
        return;
    // Publish never ran, so every byte fed so far is in the first block.
    if (FThreads.empty()) {
        // Less than a block in all: no thread pays for that.
        const TSlot& slot = Current();
        for (TDigestEngine* engine : FEngines)
            engine->Feed(slot.Data.get(), slot.Fill);
        return;
    }
    if (Current().Fill > 0)
        Publish();
    std::unique_lock lock(FLock);
    HelpUntil(lock, [this] {
        return std::all_of(FSlots.begin(), FSlots.end(),
                           [](const TSlot& slot) { return slot.Pending == 0; });
    });
    // FError is read only after every block is settled, so no engine is still running when it is
    // raised.
    if (FError)
        std::rethrow_exception(FError);
}

template <typename TDone>
void TDigestFanOut::HelpUntil(std::unique_lock<std::mutex>& lock, TDone done) {
    bool helped = false;
    while (!done()) {
        if (const std::optional<std::size_t> engine = NextEngine()) {
            FeedNext(lock, *engine);
            helped = true;
        } else {
            // This wait is woken by FeedNext, after any engine finishes a block.
            FFree.wait(lock);
        }
    }
    // An engine this thread let go of may have blocks left, for a thread that found none.
    if (helped)
        FWork.notify_all();
}

std::optional<std::size_t> TDigestFanOut::NextEngine() const {
    std::optional<std::size_t> next;
    for (std::size_t k = 0; k < FStates.size(); ++k) {
        const TEngineState& state = FStates[k];
        // The strict comparison means the lowest index wins among engines that are equally far
        // behind.
        if (!state.Busy && state.Fed < FPublished && (!next || state.Fed < FStates[*next].Fed))
            next = k;
    }
    return next;
}

void TDigestFanOut::FeedNext(std::unique_lock<std::mutex>& lock, std::size_t engine) {
    TEngineState& state = FStates[engine];
    TSlot& slot = FSlots[state.Fed % FSlots.size()];
    state.Busy = true;
    // A failed engine is skipped, but its Fed and the slot's Pending still advance, so its blocks
    // are freed and Drain can finish.
    if (!state.Failed) {
        lock.unlock();
        std::exception_ptr error;
        try {
            FEngines[engine]->Feed(slot.Data.get(), slot.Fill);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        state.Failed = error != nullptr;
        if (state.Failed && !FError)
            FError = error;
    }
    state.Busy = false;
    ++state.Fed;
    --slot.Pending;
    // The caller waits for a free block, or for an engine to help with.
    FFree.notify_one();
}

void TDigestFanOut::Run() {
    std::unique_lock lock(FLock);
    for (;;) {
        std::optional<std::size_t> engine;
        // The predicate stores the engine it found, so one lock pass both decides to wake and
        // picks the work.
        FWork.wait(lock, [&] { return FStop || (engine = NextEngine()); });
        if (FStop)
            return;
        FeedNext(lock, *engine);
    }
}
