#include "filehash/DigestFanOut.h"

#include "hash/DigUtil.h"

#include <algorithm>
#include <cstring>
#include <utility>

TDigestFanOut::TDigestFanOut(std::vector<TDigestEngine*> engines, std::size_t blockSize,
                             int slotCount, bool threaded)
    : FEngines(std::move(engines)), FBlockSize(blockSize), FThreaded(threaded) {
    if (!FThreaded)
        return;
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
        if (slot.Data)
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
        const std::size_t taken = std::min(length, FBlockSize - slot.Fill);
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
    return {slot.Data.get() + slot.Fill, FBlockSize - slot.Fill};
}

void TDigestFanOut::Publish() {
    if (FThreads.empty()) {
        for (std::size_t k = 1; k < FSlots.size(); ++k)
            FSlots[k].Data = NewBlockBuffer(FBlockSize);
        for (std::size_t k = 0; k < FEngines.size(); ++k)
            FThreads.emplace_back([this, k] { Run(k); });
    }
    {
        const std::lock_guard lock(FLock);
        Current().Pending = static_cast<int>(FEngines.size());
        ++FPublished;
    }
    FWork.notify_all();
    std::unique_lock lock(FLock);
    FFree.wait(lock, [this] { return Current().Pending == 0; });
    Current().Fill = 0;
}

void TDigestFanOut::Drain() {
    if (!FThreaded)
        return;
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
    FFree.wait(lock, [this] {
        return std::all_of(FSlots.begin(), FSlots.end(),
                           [](const TSlot& slot) { return slot.Pending == 0; });
    });
    if (FError)
        std::rethrow_exception(FError);
}

void TDigestFanOut::Run(std::size_t engine) {
    bool failed = false;
    std::unique_lock lock(FLock);
    for (uint64_t next = 0;; ++next) {
        FWork.wait(lock, [&] { return FStop || FPublished > next; });
        if (FStop)
            return;
        TSlot& slot = FSlots[next % FSlots.size()];
        if (!failed) {
            lock.unlock();
            std::exception_ptr error;
            try {
                FEngines[engine]->Feed(slot.Data.get(), slot.Fill);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            failed = error != nullptr;
            if (failed && !FError)
                FError = error;
        }
        if (--slot.Pending == 0)
            FFree.notify_one();
    }
}
