#pragma once

#include "filehash/FileDigest.h"
#include "hash/LaneHasher.h"
#include "io/DigStream.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Many files' digests on one thread, the small ones side by side in the lanes of the
// multi-buffer engine: a file of up to LaneFileLimit bytes is read whole and takes a lane, a
// larger one is hashed alone by DigestOfFileWithPlan while the lanes wait. Digests and failures are
// DigestOfFile's, file by file; a file that changed while it was read is read again as
// DigestOfFileAsRead reads it. Not for use from two threads at once.
class TFileLanes {
public:
    // Files up to this size share the lanes. Memory held: one buffer of LaneFileLimit plus the
    // file stream's block size per lane, reused from file to file.
    static constexpr int64_t LaneFileLimit = 1 << 20;

    // Whether lanes serve the algorithm here, at any of its digest lengths: a lane path is faster
    // than the single stream on this CPU (see PreferredLanePath), and CORVANTH_LANES is not "0",
    // which turns them off.
    static bool Serve(TAlgorithm algorithm);

    // The algorithm must be one that Serve accepts; bits as BitsOrDefault takes them.
    explicit TFileLanes(TAlgorithm algorithm, int bits = 0);
    ~TFileLanes();
    TFileLanes(const TFileLanes&) = delete;
    TFileLanes& operator=(const TFileLanes&) = delete;

    struct TOutcome {
        std::string Digest;       // upper-case hexadecimal, as DigestOfFile returns it
        std::exception_ptr Error; // what DigestOfFile would have raised instead
        TFileIdentity Identity{}; // of the file the digest covers, as DigestOfFileAsRead's
    };

    // One outcome per file, in the files' order; the files are read as the plan says. Once
    // *abandon is true, the files not yet opened get EDigestAbandoned (those read already are
    // finished: at most one small file per lane). Runtime cost: the files' bytes over the lanes,
    // plus per file an open, a read to its end and a close.
    std::vector<TOutcome> DigestFiles(std::span<const std::filesystem::path> files,
                                      const TReadPlan& plan = DefaultReadPlan,
                                      const std::atomic<bool>* abandon = nullptr);

    TAlgorithm Algorithm() const { return FAlgorithm; }
    int Bits() const { return FBits; }
    // Digests of `bits` bits (as BitsOrDefault takes them) from now on; the buffers stay.
    void SetBits(int bits);
    // Summed over every DigestFiles call.
    const TLaneFill& Fill() const { return FFill; }

private:
    class TFeed;

    TAlgorithm FAlgorithm;
    int FBits; // never 0: the default is spelled out
    std::unique_ptr<TLaneEngine> FHasher;
    TLaneFill FFill;
    std::vector<TBlockBuffer> FBuffers; // one per lane at most
    std::vector<int64_t> FBufferUsed;   // the most of each ever filled, to wipe
};

// Lanes for the algorithm (one that TFileLanes::Serve accepts) and digest length, lent to their
// borrower alone and kept with their buffers for the next one, whatever thread it runs on: the
// threads of a pass of jobs end with it, and lanes that outlive them need no clean-up at thread
// exit. The pool holds at most as many lanes of an algorithm as were ever borrowed at once. Cost:
// one lock each way.
class TBorrowedLanes {
public:
    explicit TBorrowedLanes(TAlgorithm algorithm, int bits = 0);
    ~TBorrowedLanes();
    TBorrowedLanes(const TBorrowedLanes&) = delete;
    TBorrowedLanes& operator=(const TBorrowedLanes&) = delete;

    TFileLanes* operator->() const { return FLanes.get(); }

private:
    std::unique_ptr<TFileLanes> FLanes;
};
