#pragma once

#include "filehash/FileDigest.h"
#include "filehash/FileLanes.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

// What the window and its worker hand each other: jobs one way, events the other.

// A row's identity: given once, growing with the rows' order, never reused.
using TRowId = uint64_t;

using TWorkTime = std::chrono::steady_clock::time_point;
using TWorkClock = std::function<TWorkTime()>;

// The digests of a whole file, one for each algorithm of the set, as upper-case hexadecimal, from
// one read, each of bits[algorithm] bits (as BitsOrDefault takes them), with the identity of the
// file they cover; raises on any failure and EDigestAbandoned once *abandon becomes true; tells
// its progress to the sink. DigestsOfListedFile unless a test puts in its own.
using TComputeStep = std::function<TFileDigests(
    TAlgorithmSet, const TAlgorithmMap<int>& bits, const std::filesystem::path&,
    const std::atomic<bool>* abandon, TProgressSink* progress)>;

// The identity of a listed file now, by its name; IdentityOfFile unless a test puts in its own.
using TIdentityQuery = std::function<TFileIdentity(const std::filesystem::path&)>;

// DigestsOfFileAsRead for a row of the list, which refuses a named pipe (EFOpenError, "Is a named
// pipe"): opening or reading one waits for a writer for as long as it likes, no Stop can end
// that wait, and every row below it would wait too. One status query more than DigestsOfFile.
TFileDigests DigestsOfListedFile(TAlgorithmSet algorithms, const TAlgorithmMap<int>& bits,
                                 const std::filesystem::path& fileName,
                                 const std::atomic<bool>* abandon, TProgressSink* progress);

// A compute step from one that computes a single digest: the set's digests one after another,
// in the table's order, a read each, with the identity the last one gives. For stand-ins that
// work one algorithm at a time, at its default length: they are not asked for others.
using TSingleComputeStep =
    std::function<TFileDigest(TAlgorithm, const std::filesystem::path&,
                              const std::atomic<bool>* abandon, TProgressSink* progress)>;
TComputeStep EachAlone(TSingleComputeStep step);

// Many small files' digests of one algorithm at once: one outcome per file, in their order, as
// TFileLanes::DigestFiles gives them (EDigestAbandoned for the files not yet read once *abandon
// is true). Called on several threads at once. DigestOfListedFiles unless a test puts in its own.
using TComputeBatch = std::function<std::vector<TFileLanes::TOutcome>(
    TAlgorithm, std::span<const std::filesystem::path>, const std::atomic<bool>* abandon)>;

// Regular files of up to TFileLanes::LaneFileLimit bytes: through the calling thread's lanes
// where they serve the algorithm (TFileLanes::Serve), else one after another.
std::vector<TFileLanes::TOutcome> DigestOfListedFiles(TAlgorithm algorithm,
                                                      std::span<const std::filesystem::path> files,
                                                      const std::atomic<bool>* abandon);

// When a row whose file could not be read is tried again by itself: after the first delay,
// doubled with each further failure in a row, up to MaxDoublings times.
struct TRetryPolicy {
    std::chrono::milliseconds FirstDelay{5000};
    int MaxDoublings = 6;

    // failures >= 1: the failures in a row so far.
    std::chrono::milliseconds DelayAfter(int failures) const;
};

// Everything the worker is given when it is made; tests put in fakes.
struct TFileWorkSetup {
    TComputeStep Compute = DigestsOfListedFile;
    // Rows whose files are regular and small (up to TFileLanes::LaneFileLimit bytes) go through
    // ComputeBatch, a batch of rows at a time, on Jobs threads (0: one per usable core); empty:
    // every row through Compute.
    TComputeBatch ComputeBatch = DigestOfListedFiles;
    // Asked whether a row's file is still the one its digests cover.
    TIdentityQuery Identify = IdentityOfFile;
    unsigned Jobs = 0;
    TRetryPolicy Retry;
    TWorkClock Clock = std::chrono::steady_clock::now;
    // Idle, the worker waits for work in ten slices of this, looking for due retries after
    // each; adding rows, choosing an algorithm and Resume end the wait at once.
    std::chrono::milliseconds IdleSlice{50};
};

// A row to work on: its identity, its file, and the digest it wants; a row verifying a
// checksum line wants its line's algorithm as well, at the line's length (ExpectedBits, 0 for the
// default; the row's every digest of that algorithm is then of that length), and may want others
// from the same read; every row the algorithms of the window's extra columns.
struct TFileJob {
    TRowId Id;
    std::filesystem::path Path;
    TAlgorithm Algorithm;
    std::optional<TAlgorithm> Expected{};
    TAlgorithmSet Also{};
    int ExpectedBits = 0;
};

// What became of a row, in the order it happened.
struct TFileEvent {
    enum TKind : uint8_t {
        // Its digests are being computed, from one read (Algorithm is the first of them).
        Started,
        Progress, // Done of Total bytes after Elapsed; only for digests that take a while
        // Text is the digest of Algorithm (of Bits bits where not 0: see WantSized); one event
        // for each digest of the read.
        Finished,
        Failed,    // Text is the reason; tried again later
        Abandoned, // stopped by the user: nothing is stored, the row waits again
        Changed,   // the file is not the one its digests cover: they are dropped and wanted again
        Checked,   // the check with the ticket Id is done: its Changed events came before
    };
    TKind Kind;
    TRowId Id;
    TAlgorithm Algorithm;
    std::string Text{};
    int64_t Done = 0;
    int64_t Total = 0;
    std::chrono::nanoseconds Elapsed{0};
    TFileIdentity Identity{}; // Finished: of the file the digest covers
    int Bits = 0;
};
