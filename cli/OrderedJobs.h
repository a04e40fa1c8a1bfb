#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

// The number of processors this process may run on (its affinity mask where the system has
// one, else what the standard library reports); at least 1.
unsigned UsableCores();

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
        if (jobs <= 1) {
            while (std::optional<TItem> item = produce()) {
                TResult result = work(*item);
                deliver(*item, result);
            }
            return;
        }
        TOrderedJobs<TItem, TResult> run(window < jobs ? jobs : window);
        run.Start(jobs - 1, work);
        run.Loop(produce, work, deliver);
    }

private:
    struct TSlot {
        std::optional<TItem> Item;
        std::optional<TResult> Result;
        std::exception_ptr Error;
        bool Done = false;
    };

    explicit TOrderedJobs(std::size_t window) : FSlots(window) {}

    ~TOrderedJobs() {
        {
            std::lock_guard guard(FLock);
            FStop = true;
        }
        FWorkReady.notify_all();
        for (std::thread& helper : FHelpers)
            helper.join();
    }

    TSlot& SlotOf(std::size_t index) { return FSlots[index % FSlots.size()]; }

    // Works the item at index outside the lock and records its outcome; true when it was the
    // next one to deliver.
    template <class FWork>
    bool WorkOn(std::size_t index, FWork& work, std::unique_lock<std::mutex>& lock) {
        TSlot& slot = SlotOf(index);
        lock.unlock();
        std::optional<TResult> result;
        std::exception_ptr error;
        try {
            result.emplace(work(*slot.Item));
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        slot.Result = std::move(result);
        slot.Error = error;
        slot.Done = true;
        return index == FDelivered;
    }

    template <class FWork>
    void Start(unsigned helpers, FWork& work) {
        FHelpers.reserve(helpers);
        for (unsigned i = 0; i < helpers; ++i) {
            FHelpers.emplace_back([this, &work] {
                std::unique_lock lock(FLock);
                for (;;) {
                    FWorkReady.wait(lock, [this] { return FStop || FClaimed < FProduced; });
                    if (FStop)
                        return;
                    if (WorkOn(FClaimed++, work, lock))
                        FHeadDone.notify_one();
                }
            });
        }
    }

    template <class FProduce, class FWork, class FDeliver>
    void Loop(FProduce& produce, FWork& work, FDeliver& deliver) {
        std::unique_lock lock(FLock);
        bool exhausted = false;
        for (;;) {
            // Keep the window full, so the helpers always find work.
            std::size_t added = 0;
            while (!exhausted && FProduced - FDelivered < FSlots.size()) {
                lock.unlock();
                std::optional<TItem> item = produce();
                lock.lock();
                if (!item) {
                    exhausted = true;
                    break;
                }
                TSlot& slot = SlotOf(FProduced++);
                slot.Item = std::move(item);
                ++added;
            }
            if (added > 1)
                FWorkReady.notify_all();
            else if (added == 1)
                FWorkReady.notify_one();

            if (FDelivered == FProduced && exhausted)
                return;
            TSlot& head = SlotOf(FDelivered);
            if (head.Done) {
                std::optional<TItem> item = std::move(head.Item);
                std::optional<TResult> result = std::move(head.Result);
                const std::exception_ptr error = std::exchange(head.Error, nullptr);
                head.Item.reset();
                head.Result.reset();
                head.Done = false;
                ++FDelivered;
                lock.unlock();
                if (error)
                    std::rethrow_exception(error);
                deliver(*item, *result);
                lock.lock();
            } else if (FClaimed < FProduced) {
                WorkOn(FClaimed++, work, lock);
            } else {
                FHeadDone.wait(lock, [&head] { return head.Done; });
            }
        }
    }

    std::vector<TSlot> FSlots; // a ring: item i sits in slot i % size
    std::vector<std::thread> FHelpers;
    std::mutex FLock;
    std::condition_variable FWorkReady; // to the helpers: an item to claim, or stop
    std::condition_variable FHeadDone;  // to the calling thread: the next result is ready
    std::size_t FProduced = 0;          // items produced so far
    std::size_t FClaimed = 0;           // items taken by a thread
    std::size_t FDelivered = 0;         // items delivered (or being delivered)
    bool FStop = false;
};
