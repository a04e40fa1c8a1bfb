#include "worker/CVNFileThread.h"

#include "worker/ProgressMeter.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int IdleSlices = 10;

} // namespace

std::chrono::milliseconds TRetryPolicy::DelayAfter(int failures) const {
    return FirstDelay * (1 << std::clamp(failures - 1, 0, MaxDoublings));
}

TCVNFileThread::TCVNFileThread(TFileWorkSetup setup, TNotify notify)
    : FSetup(std::move(setup)), FNotify(std::move(notify)) {
    FThread = std::thread([this] { Run(); });
}

TCVNFileThread::~TCVNFileThread() {
    {
        const std::lock_guard lock(FLock);
        FTerminated = true;
        FAbandon = true;
    }
    FWake.notify_all();
    FThread.join();
}

void TCVNFileThread::Add(std::vector<TFileJob> jobs) {
    if (jobs.empty())
        return;
    {
        const std::lock_guard lock(FLock);
        FEntries.reserve(FEntries.size() + jobs.size());
        for (TFileJob& job : jobs) {
            TEntry& entry = FEntries.emplace_back(TEntry{job.Id, std::move(job.Path)});
            entry.Missing.Add(job.Algorithm);
            if (job.Expected)
                entry.Missing.Add(*job.Expected);
        }
        FUnfinished += jobs.size();
        FStopped = false;
        RequestWork();
    }
    FWake.notify_all();
}

void TCVNFileThread::Remove(const std::vector<TRowId>& ids) {
    std::vector<TRowId> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    const auto removed = [&](TRowId id) {
        return std::binary_search(sorted.begin(), sorted.end(), id);
    };
    const std::lock_guard lock(FLock);
    if (FCurrent && removed(*FCurrent))
        FAbandon = true;
    // The scan position stays with the first entry at or below it that is kept.
    std::size_t scanStart = 0;
    for (std::size_t i = 0; i < std::min(FScanStart, FEntries.size()); ++i)
        scanStart += removed(FEntries[i].Id) ? 0 : 1;
    std::erase_if(FEntries, [&](const TEntry& entry) {
        if (!removed(entry.Id))
            return false;
        FUnfinished -= entry.Missing.Empty() ? 0 : 1;
        return true;
    });
    FScanStart = scanStart;
}

void TCVNFileThread::Clear() {
    const std::lock_guard lock(FLock);
    if (FCurrent)
        FAbandon = true;
    FEntries.clear();
    FScanStart = 0;
    FUnfinished = 0;
    FNextRetry = TWorkTime::max();
}

void TCVNFileThread::Want(TAlgorithm algorithm) {
    {
        const std::lock_guard lock(FLock);
        FUnfinished = 0;
        for (TEntry& entry : FEntries) {
            if (!entry.Known.Has(algorithm))
                entry.Missing.Add(algorithm);
            entry.Failures = 0;
            FUnfinished += entry.Missing.Empty() ? 0 : 1;
        }
        FScanStart = 0;
        FNextRetry = TWorkTime::max();
        FStopped = false;
        RequestWork();
    }
    FWake.notify_all();
}

void TCVNFileThread::WantFor(TRowId id, TAlgorithm algorithm) {
    {
        const std::lock_guard lock(FLock);
        TEntry* entry = Find(id);
        if (entry == nullptr || entry->Known.Has(algorithm))
            return;
        FUnfinished += entry->Missing.Empty() ? 1 : 0;
        entry->Missing.Add(algorithm);
        entry->Failures = 0;
        FScanStart = 0;
        FStopped = false;
        RequestWork();
    }
    FWake.notify_all();
}

void TCVNFileThread::Stop() {
    const std::lock_guard lock(FLock);
    FStopped = true;
    if (FCurrent)
        FAbandon = true;
}

void TCVNFileThread::Resume() {
    {
        const std::lock_guard lock(FLock);
        FStopped = false;
        RequestWork();
    }
    FWake.notify_all();
}

bool TCVNFileThread::Stopped() const {
    const std::lock_guard lock(FLock);
    return FStopped;
}

bool TCVNFileThread::HasWork() const {
    const std::lock_guard lock(FLock);
    return FUnfinished > 0;
}

std::vector<TFileEvent> TCVNFileThread::TakeEvents() {
    const std::lock_guard lock(FLock);
    return std::exchange(FOutbox, {});
}

void TCVNFileThread::RequestWork() {
    FRequested = true;
}

void TCVNFileThread::Post(TFileEvent event) {
    if (event.Kind == TFileEvent::Progress && !FOutbox.empty() &&
        FOutbox.back().Kind == TFileEvent::Progress && FOutbox.back().Id == event.Id) {
        FOutbox.back() = std::move(event);
        return;
    }
    const bool first = FOutbox.empty();
    FOutbox.push_back(std::move(event));
    if (first && FNotify)
        FNotify();
}

TCVNFileThread::TEntry* TCVNFileThread::Find(TRowId id) {
    const auto found =
        std::lower_bound(FEntries.begin(), FEntries.end(), id,
                         [](const TEntry& entry, TRowId key) { return entry.Id < key; });
    return found != FEntries.end() && found->Id == id ? &*found : nullptr;
}

TCVNFileThread::TEntry* TCVNFileThread::NextUnfinished(TWorkTime now) {
    if (now >= FNextRetry) {
        // A failed entry above may be due: look again from the top.
        FScanStart = 0;
        FNextRetry = TWorkTime::max();
    }
    for (; FScanStart < FEntries.size(); ++FScanStart) {
        TEntry& entry = FEntries[FScanStart];
        if (entry.Missing.Empty())
            continue;
        if (entry.Failures > 0 && entry.RetryAt > now) {
            FNextRetry = std::min(FNextRetry, entry.RetryAt);
            continue;
        }
        return &entry;
    }
    return nullptr;
}

void TCVNFileThread::IdleWait(std::unique_lock<std::mutex>& lock) {
    for (int slice = 0; slice < IdleSlices; ++slice) {
        if (FWake.wait_for(lock, FSetup.IdleSlice, [this] { return FTerminated || FRequested; }))
            break;
        if (!FStopped && FNextRetry != TWorkTime::max() && FSetup.Clock() >= FNextRetry)
            break;
    }
    FRequested = false;
}

void TCVNFileThread::Run() {
    std::unique_lock lock(FLock);
    while (!FTerminated) {
        TEntry* entry = FStopped ? nullptr : NextUnfinished(FSetup.Clock());
        if (entry == nullptr) {
            IdleWait(lock);
            continue;
        }
        const TFileJob job{entry->Id, entry->Path, *entry->Missing.First()};
        FCurrent = job.Id;
        FAbandon = false;
        Post({TFileEvent::Started, job.Id, job.Algorithm});
        lock.unlock();

        TFileEvent outcome{TFileEvent::Finished, job.Id, job.Algorithm};
        try {
            TProgressMeter meter(FSetup.Clock, [&](int64_t done, int64_t total,
                                                   std::chrono::nanoseconds elapsed) {
                const std::lock_guard progressLock(FLock);
                if (FCurrent == job.Id && !FAbandon)
                    Post({TFileEvent::Progress, job.Id, job.Algorithm, {}, done, total, elapsed});
            });
            outcome.Text = FSetup.Compute(job.Algorithm, job.Path, &FAbandon, &meter);
        } catch (const EDigestAbandoned&) {
            outcome.Kind = TFileEvent::Abandoned;
        } catch (const std::exception& error) {
            outcome.Kind = TFileEvent::Failed;
            outcome.Text = FailureReasonOf(error);
        } catch (...) {
            outcome.Kind = TFileEvent::Failed;
            outcome.Text = "Unknown error";
        }

        lock.lock();
        FCurrent.reset();
        // A row removed meanwhile is told nothing.
        entry = Find(job.Id);
        if (entry == nullptr || FTerminated)
            continue;
        switch (outcome.Kind) {
        case TFileEvent::Finished:
            entry->Missing.Remove(job.Algorithm);
            FUnfinished -= entry->Missing.Empty() ? 1 : 0;
            entry->Known.Add(job.Algorithm);
            entry->Failures = 0;
            break;
        case TFileEvent::Failed:
            ++entry->Failures;
            entry->RetryAt = FSetup.Clock() + FSetup.Retry.DelayAfter(entry->Failures);
            break;
        default:
            break;
        }
        Post(std::move(outcome));
    }
}
