#pragma once

#include "platform/AtomicWait.h"

#include <atomic>
#include <cstddef>
#include <exception>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

// Runs work on a sequence of items on several threads and delivers the results in the order of
// the items, whatever order they finish in; with one job it is a plain loop on the calling
// thread. Qt-free, and nothing in it knows about files.
//
//   produce() -> std::optional<TItem>   the next item, or nothing at the end
//   work(TItem&) -> TResult             any thread; an exception is delivered as one
//   deliver(TItem&, TResult&)           the calling thread, in item order
//
// produce and deliver run on the calling thread only, so they need no locking and may use
// input and output streams. At most `window` items are between produce and deliver at a time,
// so memory stays bounded however many items there are. The calling thread works items too
// whenever the next result in order is not ready, so `jobs` threads compute in all.
// An exception from work is rethrown from Run at that item's turn, and one from produce or
// deliver leaves Run at once; either way the helper threads are stopped and joined first.
template <class TItem, class TResult>
class TOrderedJobs {
public:
    template <class FProduce, class FWork, class FDeliver>
    static void Run(unsigned jobs, std::size_t window, FProduce&& produce, FWork&& work,
                    FDeliver&& deliver) {
        Run(jobs, window, produce, work, deliver, [] { return true; });
    }

    // ready() -> bool, on the calling thread: whether produce would answer without waiting.
    // While it says no, the items in flight are worked and delivered before produce is called,
    // so that a slow source does not hold back results that are known.
    template <class FProduce, class FWork, class FDeliver, class FReady>
    static void Run(unsigned jobs, std::size_t window, FProduce&& produce, FWork&& work,
                    FDeliver&& deliver, FReady&& ready) {
        if (jobs <= 1) {
            while (std::optional<TItem> item = produce()) {
                TResult result = work(*item);
                deliver(*item, result);
            }
            return;
        }
        TOrderedJobs<TItem, TResult> run(window < jobs ? jobs : window);
        run.Start(jobs - 1, work);
        run.Loop(produce, work, deliver, ready);
    }

private:
    static constexpr std::size_t None = static_cast<std::size_t>(-1);

    // Items are handed over through atomics rather than a lock: with small files an item takes
    // microseconds, and a contended lock would cost a sleep and a wake-up per item.
    struct TSlot {
        std::optional<TItem> Item;
        std::optional<TResult> Result;
        std::exception_ptr Error;
        std::atomic<unsigned> Done{0}; // 1 once Result or Error is set
    };

    explicit TOrderedJobs(std::size_t window) : FSlots(window) {}

    ~TOrderedJobs() {
        FStop = true;
        WakeHelpers();
        for (std::thread& helper : FHelpers)
            helper.join();
    }

    TSlot& SlotOf(std::size_t index) { return FSlots[index % FSlots.size()]; }

    void WakeHelpers() {
        FWakeCount.fetch_add(1);
        WakeAllWaiters(FWakeCount);
    }

    // The next produced item no thread has taken, or None.
    std::size_t TryClaim() {
        std::size_t index = FClaimed.load();
        while (index < FProduced.load())
            if (FClaimed.compare_exchange_weak(index, index + 1))
                return index;
        return None;
    }

    template <class FWork>
    void WorkOn(std::size_t index, FWork& work) {
        TSlot& slot = SlotOf(index);
        try {
            slot.Result.emplace(work(*slot.Item));
        } catch (...) {
            slot.Error = std::current_exception();
        }
        slot.Done.store(1, std::memory_order_release);
        WakeOneWaiter(slot.Done);
    }

    template <class FWork>
    void Start(unsigned helpers, FWork& work) {
        FHelpers.reserve(helpers);
        for (unsigned i = 0; i < helpers; ++i) {
            FHelpers.emplace_back([this, &work] {
                while (!FStop) {
                    // Counted idle before looking, so the producer either sees this helper
                    // waiting and wakes it, or produced before the look and the look finds it.
                    FIdle.fetch_add(1);
                    const unsigned wake = FWakeCount.load();
                    const std::size_t index = FStop ? None : TryClaim();
                    if (index == None && !FStop)
                        WaitWhileEqual(FWakeCount, wake);
                    FIdle.fetch_sub(1);
                    if (index != None)
                        WorkOn(index, work);
                }
            });
        }
    }

    template <class FProduce, class FWork, class FDeliver, class FReady>
    void Loop(FProduce& produce, FWork& work, FDeliver& deliver, FReady& ready) {
        bool exhausted = false;
        for (;;) {
            // Keep the window full, so the helpers always find work, as far as the source can
            // without waiting while results are due.
            while (!exhausted && FProduced.load() - FDelivered < FSlots.size() &&
                   (FProduced.load() == FDelivered || ready())) {
                std::optional<TItem> item = produce();
                if (!item) {
                    exhausted = true;
                    break;
                }
                const std::size_t index = FProduced.load();
                SlotOf(index).Item = std::move(item);
                FProduced.store(index + 1);
                if (FIdle.load() > 0)
                    WakeHelpers();
            }

            if (FDelivered == FProduced.load() && exhausted)
                return;
            TSlot& head = SlotOf(FDelivered);
            if (head.Done.load(std::memory_order_acquire) != 0) {
                std::optional<TItem> item = std::move(head.Item);
                std::optional<TResult> result = std::move(head.Result);
                const std::exception_ptr error = std::exchange(head.Error, nullptr);
                head.Item.reset();
                head.Result.reset();
                head.Done.store(0, std::memory_order_relaxed);
                ++FDelivered;
                if (error)
                    std::rethrow_exception(error);
                deliver(*item, *result);
            } else if (const std::size_t index = TryClaim(); index != None) {
                WorkOn(index, work);
            } else {
                WaitWhileEqual(head.Done, 0u, std::memory_order_acquire);
            }
        }
    }

    std::vector<TSlot> FSlots; // a ring: item i sits in slot i % size
    std::vector<std::thread> FHelpers;
    std::atomic<std::size_t> FProduced{0}; // items produced so far; written by the caller only
    std::atomic<std::size_t> FClaimed{0};  // items taken by a thread
    std::size_t FDelivered = 0;            // items delivered; the caller's own
    std::atomic<unsigned> FWakeCount{0};   // bumped to wake waiting helpers
    std::atomic<unsigned> FIdle{0};        // helpers looking for work or waiting
    std::atomic<bool> FStop{false};
};
