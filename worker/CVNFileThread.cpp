/*
 * Keeps rows of file paths with their missing and known digests, works out the missing digests on
 * a worker thread, and on a second thread drops the digests of files whose identity has changed.
 * Callers edit rows under FLock, then wake the worker through RequestWork and FWake. The worker
 * serves sized wishes first. Otherwise it either runs a pass that feeds runs of small
 * single-digest rows to ComputeBatch, or reads one file for all its missing digests. Store applies
 * results and retry delays, and events queue in FOutbox for TakeEvents. FUnfinished counts rows
 * still missing a digest.
 */
#include "worker/CVNFileThread.h"

#include "filehash/OrderedJobs.h"
#include "platform/Processors.h"
#include "worker/ProgressMeter.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace {

// What the error of a digest makes of its row's event: abandoned, or failed with the reason.
void TellFailure(TFileEvent& outcome, const std::exception_ptr& error) {
    // Rethrowing the stored exception lets the catch clauses sort it by type: an abandoned read,
    // any other std::exception with its reason, or anything else as an unknown failure.
    try {
        std::rethrow_exception(error);
    } catch (const EDigestAbandoned&) {
        outcome.Kind = TFileEvent::Abandoned;
    } catch (const std::exception& failure) {
        outcome.Kind = TFileEvent::Failed;
        outcome.Text = FailureReasonOf(failure);
    } catch (...) {
        outcome.Kind = TFileEvent::Failed;
        outcome.Text = "Unknown error";
    }
}

// IdleWait waits at most this many slices of FSetup.IdleSlice before the worker scans again, so
// with a slice of 100 ms an idle worker still looks at its rows once a second.
constexpr int IdleSlices = 10;
// Rows looked at per pass, so that a pass copies a bounded number of paths under the lock.
constexpr std::size_t PassRows = 8192;
// Rows per batch: as corvanth-sum cuts its inputs (enough for full lanes, and a few batches per
// job), and fewer only where that leaves the other jobs without work.
constexpr std::size_t MaxBatch = 128;
constexpr std::size_t MinBatch = 16;
// Rows a check looks at per turn of its lock, so that a check of many rows copies a bounded
// number of paths under it.
constexpr std::size_t CheckRows = 4096;

} // namespace

// The delay doubles with each failure from FirstDelay and stops growing after MaxDoublings
// doublings; counts of zero and one both give FirstDelay. With FirstDelay d and MaxDoublings 3:
// one failure gives d, two give 2d, three give 4d, and four or ten give 8d.
std::chrono::milliseconds TRetryPolicy::DelayAfter(int failures) const {
    return FirstDelay * (1 << std::clamp(failures - 1, 0, MaxDoublings));
}

// Both threads start only once FSetup and FNotify are moved in, since Run and RunChecks use them
// from their first step.
TCVNFileThread::TCVNFileThread(TFileWorkSetup setup, TNotify notify)
    : FSetup(std::move(setup)), FNotify(std::move(notify)) {
    FThread = std::thread([this] { Run(); });
    FChecker = std::thread([this] { RunChecks(); });
}

// Setting the three flags under the lock ends the worker's loop, ends any running pass and asks a
// running read to give up. Both threads are then woken and joined before any member is destroyed.
TCVNFileThread::~TCVNFileThread() {
    {
        const std::lock_guard lock(FLock);
        FTerminated = true;
        FPassOver = true;
        FAbandon = true;
    }
    FWake.notify_all();
    FCheckWake.notify_all();
    FThread.join();
    FChecker.join();
}

// Each job becomes a row whose missing set is its Also set plus its algorithm plus any expected
// algorithm. Sized and SizedBits remember the expected one, so RunOne can ask for its bit length.
// Every new row misses at least one digest, so FUnfinished grows by the job count.
void TCVNFileThread::Add(std::vector<TFileJob> jobs) {
    if (jobs.empty())
        return;
    {
        const std::lock_guard lock(FLock);
        for (TFileJob& job : jobs) {
            // IndexOf's binary search needs FEntries ordered by Id, so appended ids must rise
            // above every id already held.
            TEntry& entry = FEntries.emplace_back(TEntry{job.Id, job.Path.native()});
            entry.Missing = job.Also;
            entry.Missing.Add(job.Algorithm);
            if (job.Expected) {
                entry.Missing.Add(*job.Expected);
                entry.Sized = *job.Expected;
                entry.SizedBits = job.ExpectedBits;
            }
        }
        FUnfinished += jobs.size();
        FStopped = false;
        RequestWork();
    }
    FWake.notify_all();
}

void TCVNFileThread::Remove(const std::vector<TRowId>& ids) {
    // A sorted copy lets each row's test be a binary search instead of a scan of all the ids.
    std::vector<TRowId> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    const auto removed = [&](TRowId id) {
        return std::binary_search(sorted.begin(), sorted.end(), id);
    };
    const std::lock_guard lock(FLock);
    // Only a single-row read is abandoned here. A pass goes on, and its produce and deliver steps
    // skip the rows they no longer find.
    if (FCurrent && removed(*FCurrent))
        FAbandon = true;
    std::erase_if(FSized, [&](const TSizedWish& wish) { return removed(wish.Id); });
    // The scan position stays with the first entry at or below it that is kept.
    std::size_t scanStart = 0;
    // Counts the kept rows before the old position. With ids 1, 2, 3, 4 and FScanStart 3 (id 4),
    // removing 2 gives 2, which after erasure points at id 4 again.
    for (std::size_t i = 0; i < std::min(FScanStart, FEntries.size()); ++i)
        scanStart += removed(FEntries[i].Id) ? 0 : 1;
    std::erase_if(FEntries, [&](const TEntry& entry) {
        if (!removed(entry.Id))
            return false;
        // Only rows still missing a digest were counted in FUnfinished.
        FUnfinished -= entry.Missing.Empty() ? 0 : 1;
        return true;
    });
    FScanStart = scanStart;
}

// Unlike Remove, this also ends a running pass through FPassOver. FNextRetry is reset because no
// failed row is left.
void TCVNFileThread::Clear() {
    const std::lock_guard lock(FLock);
    if (FCurrent)
        FAbandon = true;
    FPassOver = true;
    FEntries.clear();
    FSized.clear();
    FScanStart = 0;
    FUnfinished = 0;
    FNextRetry = TWorkTime::max();
}

// FUnfinished is recounted from scratch instead of adjusted. Failure counts are cleared, so rows
// waiting for a retry are tried at once. The scan restarts at the top and any pass ends, since its
// rows may now miss more than its single algorithm.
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
        FPassOver = true;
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
        // The row counts as unfinished again only if it had no missing digest before this one.
        FUnfinished += entry->Missing.Empty() ? 1 : 0;
        entry->Missing.Add(algorithm);
        entry->Failures = 0;
        FScanStart = 0;
        FStopped = false;
        FPassOver = true;
        RequestWork();
    }
    FWake.notify_all();
}

// Queues a one-off read with a given bit length, which Run serves before ordinary rows; its result
// is posted but not stored in the row. The path is copied now, so the wish does not depend on the
// row's place in FEntries.
void TCVNFileThread::WantSized(TRowId id, TAlgorithm algorithm, int bits) {
    {
        const std::lock_guard lock(FLock);
        const TEntry* entry = Find(id);
        if (entry == nullptr)
            return;
        FSized.push_back({id, entry->Path, algorithm, bits});
        FStopped = false;
        FPassOver = true;
        RequestWork();
    }
    FWake.notify_all();
}

void TCVNFileThread::Redo(const std::vector<TRowId>& ids) {
    {
        const std::lock_guard lock(FLock);
        for (TRowId id : ids) {
            TEntry* entry = Find(id);
            if (entry == nullptr)
                continue;
            // Digests are dropped silently here, without the Changed event that RunChecks and
            // Store post.
            DropDigests(*entry, false);
            entry->Failures = 0;
            if (FCurrent == id)
                FAbandon = true;
        }
        // A pass may hold some of them: it ends, and the rows it did not finish wait again.
        if (FInPass)
            FAbandon = true;
        FPassOver = true;
        FScanStart = 0;
        FStopped = false;
        RequestWork();
    }
    FWake.notify_all();
}

// Tickets start at 1 and rise with each call. The Checked event for a ticket carries it in its Id
// field once RunChecks has looked at every row of the check.
uint64_t TCVNFileThread::Check(std::vector<TRowId> ids) {
    uint64_t ticket = 0;
    {
        const std::lock_guard lock(FLock);
        ticket = ++FLastTicket;
        FChecks.push_back({ticket, std::move(ids)});
    }
    FCheckWake.notify_all();
    return ticket;
}

// Known digests become missing again and the identity is forgotten. FScanStart moves back to this
// row, so the worker's forward scan reaches it again.
void TCVNFileThread::DropDigests(TEntry& entry, bool tell) {
    const bool wasFinished = entry.Missing.Empty();
    entry.Missing.Add(entry.Known);
    entry.Known = {};
    entry.Identity = {};
    if (wasFinished && !entry.Missing.Empty())
        ++FUnfinished;
    FScanStart = std::min(FScanStart, IndexOf(entry.Id));
    if (tell)
        Post({TFileEvent::Changed, entry.Id, {}});
}

// Takes at most CheckRows rows of the front check per turn and compares each file's current
// identity, outside the lock, with the identity stored with its digests. It drops the digests of
// rows whose file differs. Rows without a digest or a known identity are skipped.
void TCVNFileThread::RunChecks() {
    struct TLooked {
        TRowId Id;
        std::filesystem::path Path;
        TFileIdentity Identity;
    };
    std::unique_lock lock(FLock);
    while (!FTerminated) {
        if (FChecks.empty()) {
            FCheckWake.wait(lock, [this] { return FTerminated || !FChecks.empty(); });
            continue;
        }
        TCheck& check = FChecks.front();
        std::vector<TLooked> looked;
        // check.Next advances before the lock is let go, so the next turn resumes where this one
        // stopped.
        for (; check.Next < check.Ids.size() && looked.size() < CheckRows; ++check.Next) {
            const TEntry* entry = Find(check.Ids[check.Next]);
            if (entry != nullptr && !entry->Known.Empty() && entry->Identity.Known())
                looked.push_back({entry->Id, entry->Path, entry->Identity});
        }
        lock.unlock();
        // Identify runs unlocked while other threads keep using the table. What remains in looked
        // are the rows whose file no longer matches.
        std::erase_if(looked, [this](const TLooked& each) {
            return FSetup.Identify(each.Path) == each.Identity;
        });
        lock.lock();
        for (const TLooked& each : looked) {
            // A digest that arrived meanwhile brought the file's new identity with it.
            TEntry* entry = Find(each.Id);
            // A row removed meanwhile is no longer found and is skipped.
            if (entry != nullptr && entry->Identity == each.Identity && !entry->Known.Empty())
                DropDigests(*entry, true);
        }
        // The front is the same check: only this thread takes checks off.
        if (FChecks.front().Next == FChecks.front().Ids.size()) {
            Post({TFileEvent::Checked, FChecks.front().Ticket, {}});
            FChecks.pop_front();
        }
        // A dropped row may sit in a pass's copied list or before the scan position, so the pass
        // ends and the worker is woken to find the row.
        if (!looked.empty()) {
            FPassOver = true;
            RequestWork();
            FWake.notify_all();
        }
    }
}

// Only the row's wishes shrink. A read already under way goes on, and Store accepts its digest
// without lowering FUnfinished a second time.
void TCVNFileThread::Unwant(TRowId id, TAlgorithmSet algorithms) {
    const std::lock_guard lock(FLock);
    TEntry* entry = Find(id);
    if (entry == nullptr || entry->Missing.Empty())
        return;
    for (const TAlgorithmInfo& row : Algorithms())
        if (algorithms.Has(row.Id))
            entry->Missing.Remove(row.Id);
    FUnfinished -= entry->Missing.Empty() ? 1 : 0;
}

// Clearing FSized drops pending sized wishes for good, so Resume does not bring them back.
// Ordinary rows keep their missing sets.
void TCVNFileThread::Stop() {
    const std::lock_guard lock(FLock);
    FStopped = true;
    FSized.clear();
    FPassOver = true;
    if (FCurrent || FInPass)
        FAbandon = true;
}

// Only the flag is cleared; the scan goes on from FScanStart.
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

// Moves out at most `most` events from the front, in posting order; the rest stay for the next
// call.
std::vector<TFileEvent> TCVNFileThread::TakeEvents(std::size_t most) {
    const std::lock_guard lock(FLock);
    const auto end = FOutbox.begin() + static_cast<std::ptrdiff_t>(std::min(most, FOutbox.size()));
    std::vector<TFileEvent> taken(std::make_move_iterator(FOutbox.begin()),
                                  std::make_move_iterator(end));
    FOutbox.erase(FOutbox.begin(), end);
    return taken;
}

// Callers hold FLock and notify FWake afterwards. The flag makes IdleWait's predicate true even
// when the notify came before the worker began waiting.
void TCVNFileThread::RequestWork() {
    FRequested = true;
}

// A Progress event replaces a Progress event for the same row at the back of the outbox, so a slow
// reader gets only the latest figures.
void TCVNFileThread::Post(TFileEvent event) {
    if (event.Kind == TFileEvent::Progress && !FOutbox.empty() &&
        FOutbox.back().Kind == TFileEvent::Progress && FOutbox.back().Id == event.Id) {
        FOutbox.back() = std::move(event);
        return;
    }
    const bool first = FOutbox.empty();
    FOutbox.push_back(std::move(event));
    // FNotify runs only when the outbox turns from empty to non-empty, and with FLock held, since
    // every Post runs under it. A notify that called TakeEvents on the same thread would deadlock
    // on the mutex.
    if (first && FNotify)
        FNotify();
}

// Returns the index of the first row whose Id is not below id, or the size when there is none.
// Find checks that the row there has exactly this id.
std::size_t TCVNFileThread::IndexOf(TRowId id) const {
    return static_cast<std::size_t>(
        std::lower_bound(FEntries.begin(), FEntries.end(), id,
                         [](const TEntry& entry, TRowId key) { return entry.Id < key; }) -
        FEntries.begin());
}

TCVNFileThread::TEntry* TCVNFileThread::Find(TRowId id) {
    const std::size_t index = IndexOf(id);
    return index < FEntries.size() && FEntries[index].Id == id ? &FEntries[index] : nullptr;
}

// The scan resumes at FScanStart. A failed row not yet due is passed over, and the earliest due
// time is kept in FNextRetry, which brings the scan back to the top once it is reached. The row
// returned sits at FScanStart, and RunPass relies on that.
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

// Each slice ends early when work is requested or the thread is ending. Between slices, a due
// retry also ends the wait unless the worker is stopped. After IdleSlices slices the wait ends
// anyway and Run scans again.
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
        // Someone waits for these.
        if (!FStopped && !FSized.empty()) {
            RunSized(lock);
            continue;
        }
        TEntry* entry = FStopped ? nullptr : NextUnfinished(FSetup.Clock());
        if (entry == nullptr) {
            IdleWait(lock);
            continue;
        }
        // Any pass is run for the row's first missing algorithm.
        const TAlgorithm algorithm = *entry->Missing.First();
        // RunPass returns false when the row at FScanStart is not a lone, default-length,
        // small-file row; that row is then read alone.
        if (FSetup.ComputeBatch && RunPass(lock, algorithm))
            continue;
        // The pass let go of the lock: the entry is looked for anew.
        entry = NextUnfinished(FSetup.Clock());
        if (entry != nullptr && !FStopped)
            RunOne(lock, *entry);
    }
}

// Wishes for the same row with other algorithms are folded into this read. A second wish for an
// algorithm already taken stays queued for a later read.
void TCVNFileThread::RunSized(std::unique_lock<std::mutex>& lock) {
    // The row's wishes of distinct algorithms from one read.
    const TSizedWish wish = std::move(FSized.front());
    FSized.pop_front();
    TAlgorithmSet algorithms;
    algorithms.Add(wish.Algorithm);
    TAlgorithmMap<int> bits;
    bits[wish.Algorithm] = wish.Bits;
    std::erase_if(FSized, [&](const TSizedWish& other) {
        if (other.Id != wish.Id || algorithms.Has(other.Algorithm))
            return false;
        algorithms.Add(other.Algorithm);
        bits[other.Algorithm] = other.Bits;
        return true;
    });
    FCurrent = wish.Id;
    FAbandon = false;
    lock.unlock();
    std::optional<TFileDigests> result;
    try {
        result = FSetup.Compute(algorithms, bits, wish.Path, &FAbandon, nullptr);
    } catch (...) {
        // The hint that wanted it shows nothing.
    }
    lock.lock();
    FCurrent.reset();
    // A row removed meanwhile is told nothing.
    if (!result || Find(wish.Id) == nullptr || FTerminated)
        return;
    // Events go out in Algorithms() order, each with the bit length asked for, straight to Post;
    // the row's missing and known sets are not touched.
    for (const TAlgorithmInfo& row : Algorithms())
        if (algorithms.Has(row.Id)) {
            TFileEvent finished{TFileEvent::Finished, wish.Id, row.Id,
                                std::move(result->Texts[row.Id])};
            finished.Identity = result->Identity;
            finished.Bits = bits[row.Id];
            Post(std::move(finished));
        }
}

// The row's fields are copied before the lock is let go, since the row may move or vanish in
// FEntries meanwhile. Only the sized algorithm gets an explicit bit length.
void TCVNFileThread::RunOne(std::unique_lock<std::mutex>& lock, TEntry& entry) {
    // Every missing digest from one read.
    const TRowId id = entry.Id;
    const std::filesystem::path path = entry.Path;
    const TAlgorithmSet algorithms = entry.Missing;
    const TAlgorithm first = *algorithms.First();
    TAlgorithmMap<int> bits;
    if (entry.SizedBits != 0)
        bits[entry.Sized] = entry.SizedBits;
    FCurrent = id;
    FAbandon = false;
    // The Started event names only the first algorithm, though all missing ones are read.
    Post({TFileEvent::Started, id, first});
    lock.unlock();

    TAlgorithmMap<std::string> digests;
    TFileEvent outcome{TFileEvent::Finished, id, first};
    try {
        TProgressMeter meter(
            FSetup.Clock, [&](int64_t done, int64_t total, std::chrono::nanoseconds elapsed) {
                // The meter's callback takes FLock itself. It posts only while this row is still
                // current and not abandoned, so progress arriving after Remove or Stop is dropped.
                const std::lock_guard progressLock(FLock);
                if (FCurrent == id && !FAbandon)
                    Post({TFileEvent::Progress, id, first, {}, done, total, elapsed});
            });
        TFileDigests result = FSetup.Compute(algorithms, bits, path, &FAbandon, &meter);
        digests = std::move(result.Texts);
        outcome.Identity = result.Identity;
    } catch (...) {
        TellFailure(outcome, std::current_exception());
    }

    lock.lock();
    FCurrent.reset();
    // A failed or abandoned read is stored as one event for the first algorithm. A finished read
    // becomes one Finished event per algorithm, each carrying the file identity.
    if (outcome.Kind != TFileEvent::Finished) {
        Store(std::move(outcome));
        return;
    }
    for (const TAlgorithmInfo& row : Algorithms())
        if (algorithms.Has(row.Id)) {
            TFileEvent finished{TFileEvent::Finished, id, row.Id, std::move(digests[row.Id])};
            finished.Identity = outcome.Identity;
            Store(std::move(finished));
        }
}

// Events for removed rows, or after termination, are dropped instead of posted.
void TCVNFileThread::Store(TFileEvent outcome) {
    // A row removed meanwhile is told nothing.
    TEntry* entry = Find(outcome.Id);
    if (entry == nullptr || FTerminated)
        return;
    switch (outcome.Kind) {
    case TFileEvent::Finished: {
        // The file changed since the row's other digests: they go, and are worked out anew.
        if (!entry->Known.Empty() && entry->Identity != outcome.Identity)
            DropDigests(*entry, true);
        // A digest no longer wanted (Unwant during its read) may still come.
        const bool wanted = entry->Missing.Has(outcome.Algorithm);
        entry->Missing.Remove(outcome.Algorithm);
        // For a row missing {A, B}: A finishing leaves {B} and FUnfinished unchanged, and B
        // finishing leaves {} and lowers it by one. A digest no longer wanted does not lower it.
        FUnfinished -= wanted && entry->Missing.Empty() ? 1 : 0;
        entry->Known.Add(outcome.Algorithm);
        entry->Identity = outcome.Identity;
        entry->Failures = 0;
        break;
    }
    case TFileEvent::Failed:
        // Failures grow, and RetryAt sets when NextUnfinished may pick the row again; the row
        // keeps its missing digests. Abandoned events fall to default: nothing changes, and the
        // row is read again later.
        ++entry->Failures;
        entry->RetryAt = FSetup.Clock() + FSetup.Retry.DelayAfter(entry->Failures);
        break;
    default:
        break;
    }
    Post(std::move(outcome));
}

// Returns false before any work when the row at FScanStart wants more than this algorithm, a
// non-default length, or a file that is not small. Otherwise it returns true, after running the
// batches or after finding the worker stopped.
bool TCVNFileThread::RunPass(std::unique_lock<std::mutex>& lock, TAlgorithm algorithm) {
    // Regular and small, by one status query; a file that cannot be asked (gone, no right to
    // its folder) fails on the single road with its reason.
    const auto small = [](const std::filesystem::path& path) {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        return !error && size <= static_cast<std::uintmax_t>(TFileLanes::LaneFileLimit);
    };
    // The first row decides, before anything is copied. A row wanting several digests gets
    // them from one read, by itself.
    TAlgorithmSet alone;
    alone.Add(algorithm);
    if (FEntries[FScanStart].Missing != alone || !FEntries[FScanStart].DefaultLength(algorithm))
        return false;
    const std::filesystem::path first = FEntries[FScanStart].Path;
    lock.unlock();
    const bool firstSmall = small(first);
    lock.lock();
    if (!firstSmall)
        return false;
    if (FStopped || FTerminated)
        return true;

    // The rows from the top that want this algorithm next, copied, since rows may come and go
    // while the lock is free; each is looked for again before it starts and when it is done.
    TBatch ahead;
    const TWorkTime now = FSetup.Clock();
    // Copies at most PassRows rows. Rows that are finished or waiting for a retry are skipped, and
    // the first row wanting anything else ends the list, so a pass covers one run of alike rows.
    for (std::size_t i = FScanStart; i < FEntries.size() && ahead.Ids.size() < PassRows; ++i) {
        const TEntry& entry = FEntries[i];
        if (entry.Missing.Empty() || (entry.Failures > 0 && entry.RetryAt > now))
            continue;
        if (entry.Missing != alone || !entry.DefaultLength(algorithm))
            break;
        ahead.Ids.push_back(entry.Id);
        ahead.Paths.push_back(entry.Path);
    }
    FInPass = true;
    FPassOver = false;
    FAbandon = false;
    lock.unlock();

    // Jobs of zero means one job per usable core.
    const unsigned jobs = FSetup.Jobs != 0 ? FSetup.Jobs : UsableCores();
    // Aims at about four batches per job, kept within MinBatch and MaxBatch. 8192 rows with 8 jobs
    // give 256, cut to 128; 1000 rows with 8 jobs give 31; 100 rows with 4 jobs give 6, raised to
    // 16.
    const std::size_t batchSize =
        std::clamp<std::size_t>(ahead.Ids.size() / (std::size_t{4} * jobs), MinBatch, MaxBatch);
    std::size_t next = 0;
    // Takes the next rows, up to batchSize, while their files stay small. A large file at the head
    // gives an empty batch, which ends production, so Run later reads that row alone. Rows removed
    // meanwhile are left out, and FPassOver or termination ends the pass.
    const auto produce = [&]() -> std::optional<TBatch> {
        TBatch batch;
        std::size_t end = next;
        while (end < ahead.Ids.size() && end - next < batchSize && small(ahead.Paths[end]))
            ++end;
        const std::lock_guard passLock(FLock);
        if (FPassOver || FTerminated)
            return std::nullopt;
        for (; next < end; ++next)
            if (Find(ahead.Ids[next]) != nullptr) {
                batch.Ids.push_back(ahead.Ids[next]);
                batch.Paths.push_back(std::move(ahead.Paths[next]));
                Post({TFileEvent::Started, batch.Ids.back(), algorithm});
            }
        if (batch.Ids.empty())
            return std::nullopt;
        return batch;
    };
    // An exception from ComputeBatch becomes a failure for every row of the batch.
    const auto work = [&](TBatch& batch) {
        try {
            return FSetup.ComputeBatch(algorithm, batch.Paths, &FAbandon);
        } catch (...) {
            return std::vector<TFileLanes::TOutcome>(batch.Ids.size(),
                                                     {{}, std::current_exception()});
        }
    };
    const auto deliver = [&](TBatch& batch, std::vector<TFileLanes::TOutcome>& outcomes) {
        const std::lock_guard passLock(FLock);
        for (std::size_t k = 0; k < batch.Ids.size(); ++k) {
            TFileEvent outcome{TFileEvent::Finished, batch.Ids[k], algorithm};
            // Rows with no outcome count as abandoned, so they wait to be read again.
            if (k >= outcomes.size())
                outcome.Kind = TFileEvent::Abandoned;
            else if (!outcomes[k].Error) {
                outcome.Text = std::move(outcomes[k].Digest);
                outcome.Identity = outcomes[k].Identity;
            } else
                TellFailure(outcome, outcomes[k].Error);
            Store(std::move(outcome));
        }
    };
    // A few batches ahead per job, so that a job finding its batch done finds another.
    TOrderedJobs<TBatch, std::vector<TFileLanes::TOutcome>>::Run(jobs, std::size_t{2} * jobs,
                                                                 produce, work, deliver);
    lock.lock();
    // From here on, Redo and Stop no longer set FAbandon because of a pass.
    FInPass = false;
    return true;
}
