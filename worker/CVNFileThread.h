#pragma once

#include "worker/FileWork.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

// The File page's one background worker. It keeps its own copy of what each row still wants, in
// the rows' order, and works top-down: the topmost row with a missing digest (a failed row once
// it is due again) gets all its missing digests from one read of its file before the next row
// is touched. Small regular files go faster, in a pass: the rows from the top that want one
// digest, all of one algorithm, are cut into batches that several threads hash at
// once through the lanes; a batch's rows start together, batches start in the rows' order and
// their rows finish in the rows' order. A pass ends at the first row it cannot take (a large or
// special file, another algorithm) or when a choice is made, Stop included. It tells what
// happened as events, which the file list takes and stores; it never waits for the list.
//
// Each row's digests belong to its file as it was read (its TFileIdentity): a digest that comes
// with another identity than the row's earlier ones drops them (a Changed event, then they are
// worked out anew), and Check asks a checker thread of its own to look at the files by name, so
// that a check never waits for a digest and never runs on the caller's thread.
//
// Every call below may come from any thread and returns at once; none waits for a digest.
class TCVNFileThread {
public:
    // Called on the worker's thread when events start waiting to be taken; the receiver then
    // calls TakeEvents (on its own thread). Not called again until they are taken.
    using TNotify = std::function<void()>;

    // Starts the thread.
    TCVNFileThread(TFileWorkSetup setup, TNotify notify);
    // Abandons the digest in progress and joins the thread: it ends within one read chunk.
    ~TCVNFileThread();
    TCVNFileThread(const TCVNFileThread&) = delete;
    TCVNFileThread& operator=(const TCVNFileThread&) = delete;

    // New rows at the end, each wanting its job's digests; their ids greater than any before.
    // Ends a Stop. Cost O(jobs).
    void Add(std::vector<TFileJob> jobs);
    // Forgets the rows; the digest in progress of one of them is abandoned and nothing is told
    // of it. Cost O(rows).
    void Remove(const std::vector<TRowId>& ids);
    void Clear();
    // Every row wants this algorithm's digest too; failed rows are tried again at once. Ends a
    // Stop. Cost O(rows).
    void Want(TAlgorithm algorithm);
    // The row wants this algorithm's digest too, unless it has it. Ends a Stop. Cost O(log rows).
    void WantFor(TRowId id, TAlgorithm algorithm);
    // The row's digest of the algorithm at `bits` bits, a length its rows do not otherwise get
    // (a hint tries a pasted value at it): from a read of its own, before the other rows' work,
    // told by a Finished event with those Bits; nothing is told when the read fails or is
    // abandoned. A row's wishes of different algorithms share a read. Stop forgets those not
    // done. Ends a Stop. Cost O(log rows).
    void WantSized(TRowId id, TAlgorithm algorithm, int bits);
    // The rows' digests are dropped and worked out anew, the one in progress abandoned; nothing
    // is told of the dropped ones. Ends a Stop. Cost O(ids log rows).
    void Redo(const std::vector<TRowId>& ids);
    // Looks whether the rows' files are still those their digests cover (by setup.Identify, off
    // the caller's thread): a Changed event for each that is not, its digests dropped and wanted
    // again, then a Checked event with the returned ticket. Rows without digests, or whose
    // identity is not known, are passed over. Checks are answered in the order they are asked.
    // Cost O(ids) here.
    uint64_t Check(std::vector<TRowId> ids);
    // The row no longer wants these digests, where it has not got them; a read under way goes
    // on. Cost O(log rows).
    void Unwant(TRowId id, TAlgorithmSet algorithms);
    // Abandons the digest in progress (an Abandoned event follows) and starts nothing until
    // Resume, Add or Want.
    void Stop();
    void Resume();
    bool Stopped() const;
    // Whether some row still wants a digest, a failed row waiting to be tried again included.
    // Cost O(1).
    bool HasWork() const;

    // The oldest of the events waiting, up to most, in order. Progress events of a row are
    // coalesced. Where some are left, no notify tells of them: the receiver calls again.
    // Cost O(events taken).
    std::vector<TFileEvent> TakeEvents(std::size_t most = SIZE_MAX);

private:
    struct TEntry {
        TRowId Id;
        // The native name: a path object keeps each of its components besides, which a long
        // list of rows cannot afford.
        std::filesystem::path::string_type Path;
        TAlgorithmSet Missing{}; // wanted and not yet computed
        TAlgorithmSet Known{};   // computed
        int Failures = 0;        // in a row
        TWorkTime RetryAt{};
        TFileIdentity Identity{}; // of the file the Known digests cover
        // The algorithm whose digests are of SizedBits bits rather than its default length (a
        // checksum line's); SizedBits 0 for none.
        TAlgorithm Sized{};
        int SizedBits = 0;

        // Lanes hash the default length only.
        bool DefaultLength(TAlgorithm algorithm) const {
            return SizedBits == 0 || Sized != algorithm;
        }
    };

    struct TCheck {
        uint64_t Ticket;
        std::vector<TRowId> Ids;
        std::size_t Next = 0; // the first id not looked at yet
    };

    struct TSizedWish {
        TRowId Id;
        std::filesystem::path Path;
        TAlgorithm Algorithm;
        int Bits;
    };

    struct TBatch {
        std::vector<TRowId> Ids;
        std::vector<std::filesystem::path> Paths;
    };

    void Run();
    void RunChecks();
    // With FLock held: the entry's digests are dropped and wanted again; told with Changed.
    void DropDigests(TEntry& entry, bool tell);
    // Works on the first sized digest wanted.
    void RunSized(std::unique_lock<std::mutex>& lock);
    // Works on the entry's missing digests, from one read.
    void RunOne(std::unique_lock<std::mutex>& lock, TEntry& entry);
    // A pass of batches from the top for the algorithm; false when its first row is not for
    // batches. Takes the lock back before it returns.
    bool RunPass(std::unique_lock<std::mutex>& lock, TAlgorithm algorithm);
    // All below with FLock held.
    // Stores what became of the row's digest of the algorithm (of its read, for a failure), and
    // tells it.
    void Store(TFileEvent outcome);
    TEntry* NextUnfinished(TWorkTime now);
    TEntry* Find(TRowId id);
    // The index of the entry with this id, or of the first one after it.
    std::size_t IndexOf(TRowId id) const;
    void IdleWait(std::unique_lock<std::mutex>& lock);
    void Post(TFileEvent event);
    void RequestWork();

    const TFileWorkSetup FSetup;
    const TNotify FNotify;

    mutable std::mutex FLock;
    std::condition_variable FWake;
    // In row order, so by growing id; a deque, so that a long list grows without moving its
    // entries (nor holding them twice meanwhile).
    std::deque<TEntry> FEntries;
    // Entries above are finished, or failed and not yet due (by FNextRetry at the earliest).
    std::size_t FScanStart = 0;
    std::size_t FUnfinished = 0; // entries with a Missing bit
    TWorkTime FNextRetry = TWorkTime::max();
    std::deque<TFileEvent> FOutbox;
    std::optional<TRowId> FCurrent; // the row whose digest is being computed
    bool FInPass = false;           // a pass of batches is under way
    bool FPassOver = false;         // a choice was made since the pass began: it ends
    bool FStopped = false;
    bool FRequested = false; // work was asked for since the last idle wait
    bool FTerminated = false;
    std::atomic<bool> FAbandon{false};
    std::deque<TCheck> FChecks;
    std::deque<TSizedWish> FSized;
    uint64_t FLastTicket = 0;
    std::condition_variable FCheckWake;
    std::thread FThread;
    std::thread FChecker;
};
