#pragma once

#include "filehash/ReadLoop.h"
#include "hash/Algorithm.h"
#include "io/DigStream.h"
#include "io/FileIdentity.h"

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

// The compute step that the window and corvanth-sum share.

// A file's digest, upper-case hexadecimal, and the identity of the file it covers: taken from the
// open handle before the first read and found unchanged after the last.
struct TFileDigest {
    TFileDigest() = default;
    // A digest of a file whose identity is not known (a stand-in's): never taken for stale.
    TFileDigest(std::string text) : Text(std::move(text)) {}
    TFileDigest(std::string text, const TFileIdentity& identity)
        : Text(std::move(text)), Identity(identity) {}

    std::string Text;
    TFileIdentity Identity;
};

// How many times a file that changes while it is read is read before EFileChanged is raised.
inline constexpr int ReadAttempts = 3;

// Upper-case hexadecimal of the whole file, read from its start to its end whatever size it
// reported (see TReadToEnd). Raises on any failure (cannot open, read error, the file shrank) and
// EDigestAbandoned once *abandon is true, checked at least once per read chunk; never returns a
// digest of part of the file. A progress sink is told the position before each read chunk of at
// most 64 KiB, with the size reported so far as the end, and the end once done; it costs one
// virtual call each time, and nothing when there is none. Where the engine reads by itself
// (BLAKE3, see TDigestEngine::FeedReads) and the plan allows helper threads, the whole parts of a
// large file below its opened size are read by the engine's threads: the sink is then told
// before each 32 MiB of them, and abandon looked at before each part.
std::string DigestOfFile(TAlgorithm algorithm, const std::filesystem::path& fileName,
                         const std::atomic<bool>* abandon = nullptr,
                         TProgressSink* progress = nullptr);
// How DigestOfFile reads a file for the algorithm: DefaultReadPlan, without the read-ahead
// thread where it does not pay, in larger blocks where the engine wants them.
TReadPlan ReadPlanFor(TAlgorithm algorithm);
// The same, reading the file as the plan says (see TReadPlan), a digest of `bits` bits (as
// BitsOrDefault takes them).
std::string DigestOfFileWithPlan(TAlgorithm algorithm, const std::filesystem::path& fileName,
                                 const std::atomic<bool>* abandon, TProgressSink* progress,
                                 const TReadPlan& plan, int bits = 0);
// The same with the file's identity. A file whose identity changed between the open and the end
// of the read is read again, up to ReadAttempts reads in all (the sink then hears of each), then
// EFileChanged. Runtime cost: DigestOfFileWithPlan's plus one status query of the open handle.
TFileDigest DigestOfFileAsRead(TAlgorithm algorithm, const std::filesystem::path& fileName,
                               const std::atomic<bool>* abandon, TProgressSink* progress,
                               const TReadPlan& plan, int bits = 0);

// Several digests of a file from one read of it: for every algorithm of the set (at least one),
// its digest as DigestOfFile gives it, of bits[algorithm] bits (as BitsOrDefault takes them);
// the other entries stay empty. Fails as a whole as DigestOfFile does, never returning some
// digests or one of part of the file; abandon and progress as there. One algorithm is read
// exactly as DigestOfFile reads it; several are fed from one read, each on a thread of its own
// where more than one core is usable (see TDigestFanOut), so that they take about the time of the
// slowest alone when the cores are free. The file is read straight into the blocks the engines
// share; watched (abandon or progress given), through one copy more, in chunks of 64 KiB.
TAlgorithmMap<std::string> DigestsOfFile(TAlgorithmSet algorithms,
                                         const std::filesystem::path& fileName,
                                         const std::atomic<bool>* abandon = nullptr,
                                         TProgressSink* progress = nullptr,
                                         const TAlgorithmMap<int>& bits = {});
// How DigestsOfFile reads a file for the set: as ReadPlanFor for one algorithm; for several, in
// the largest blocks one of them wants and without the read-ahead thread, as the engines' threads
// hash one block while the next is read.
TReadPlan ReadPlanFor(TAlgorithmSet algorithms);
// The same, reading the file as the plan says; engines on threads of their own only if threaded.
TAlgorithmMap<std::string> DigestsOfFileWithPlan(TAlgorithmSet algorithms,
                                                 const std::filesystem::path& fileName,
                                                 const std::atomic<bool>* abandon,
                                                 TProgressSink* progress, const TReadPlan& plan,
                                                 const TAlgorithmMap<int>& bits, bool threaded);
// The set's digests from one pass over any source (see DigestsOfFile), fed in chunks of `chunk`
// bytes (see FeedToEnd) to engines that take blocks of blockSize, each engine on a thread of its
// own if threaded and there are several.
TAlgorithmMap<std::string> DigestsOfSource(TAlgorithmSet algorithms, TChunkSource& source,
                                           int64_t chunk, const std::atomic<bool>* abandon,
                                           TProgressSink* progress, const TAlgorithmMap<int>& bits,
                                           std::size_t blockSize, bool threaded);

// Several digests of a file and the identity of the file they cover, as TFileDigest.
struct TFileDigests {
    TAlgorithmMap<std::string> Texts;
    TFileIdentity Identity;
};
// DigestsOfFile with the file's identity; a file that changed during the read is read again as
// DigestOfFileAsRead does, then EFileChanged.
TFileDigests DigestsOfFileAsRead(TAlgorithmSet algorithms, const std::filesystem::path& fileName,
                                 const std::atomic<bool>* abandon = nullptr,
                                 TProgressSink* progress = nullptr,
                                 const TAlgorithmMap<int>& bits = {});

// The reason a file digest failed, in the system's words where there are some ("No such file or
// directory", "Permission denied", "Is a directory"), else the error's own text ("Stream read
// error").
std::string FailureReasonOf(const std::exception& error);
// The system's error behind a failure; empty where there is none.
std::error_code FailureCodeOf(const std::exception& error);
