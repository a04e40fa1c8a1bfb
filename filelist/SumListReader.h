#pragma once

#include "filelist/CVNInfo.h"
#include "signature/ListSignature.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// The name as Qt shows it, whatever bytes the checksum file gave it, and back.
QString ShownPath(const std::filesystem::path& path);
std::filesystem::path NativePath(const QString& name);
// Whether the file is known not to be there; a folder on the way that cannot be searched is a
// failure like any other.
bool FileIsMissing(const std::filesystem::path& path);

// What reading a checksum file found besides its lines, for the window's note.
struct TSumFileReport {
    QString Name;
    // The list could not be opened: the system's words; nothing was listed.
    QString Error;
    // The algorithm the list's name stands for when this program lacks it; nothing was listed.
    QString Unsupported;
    bool NoLines = false;                  // nothing in it was a checksum line
    std::vector<std::uint64_t> Improper{}; // numbers of the lines passed over, when some were read
    bool ReadFailed = false;               // a read error ended it; the lines before are listed
    // Of a clear-signed list, the numbers of the lines outside its signed text, not listed.
    std::vector<std::uint64_t> Outside{};
};

// A part of a checksum file's reading, in the order read. A list's first piece is Begun (unless
// it could not be opened), its last one holds the Report.
struct TSumListPiece {
    std::uint64_t Serial = 0; // the list's, as Read gave it

    // The list was opened: its signature, known at once or still to be checked (by gpg, which
    // is left to the caller with Found once the list is read).
    bool Begun = false;
    bool CheckByGpg = false;
    TListSignature Signature;

    // The rows of the lines, in order, without their Id, SumList and Wanted; Paths are their
    // files as the system names them.
    std::vector<std::unique_ptr<TCVNInfo>> Rows;
    std::vector<std::filesystem::path> Paths;

    // The list is read whole.
    std::optional<TSumFileReport> Report;
    std::optional<TSignedList> Found; // with CheckByGpg
};

// Reads checksum files on a thread of its own, one after another in the order given: parses
// their lines and looks up each listed file (whether it is missing), so that the caller's thread
// only takes the rows. Pieces are handed over in batches of a few thousand rows, or sooner when
// lines come slowly; `notify` is called on the reader's thread, under the reader's lock, when
// pieces wait and the caller has taken those before: it must only post (a queued call), never
// call back into the reader. Reading waits while more rows than a bound wait, so memory follows
// what the caller takes. Used from one thread (the caller's) besides its own.
class TSumListReader {
public:
    explicit TSumListReader(std::function<void()> notify);
    // Cancels what is queued and being read, and joins the thread.
    ~TSumListReader();

    // Queues the list; returns its serial, greater than any before.
    std::uint64_t Read(const QString& name);
    // Up to about `most` rows' worth of pieces (whole pieces, at least one), in order; `more`
    // tells that others wait, for which no new notification comes. Nothing while fewer than
    // `least` rows wait (or than the reader lets wait, when that is less) and no list begins or
    // ends: the next piece read is told then.
    std::vector<TSumListPiece> Take(std::size_t least, std::size_t most, bool& more);
    // Drops every list queued or being read; nothing of them is handed over any more.
    void Cancel();
    // Reading waits (between lines) while paused.
    void Pause(bool paused);

    // How far the list being read is: its serial (0 when none), bytes read and its size.
    struct TProgress {
        std::uint64_t Serial = 0;
        std::uint64_t Done = 0;
        std::uint64_t Total = 0;
    };
    TProgress Progress() const;

private:
    struct TQueued {
        std::uint64_t Serial;
        QString Name;
    };
    void Run();
    void ReadList(const TQueued& list);
    // Hands the piece over; false when the list was cancelled meanwhile.
    bool HandOver(TSumListPiece&& piece);
    bool Cancelled(std::uint64_t serial) const { return serial <= FCancelledUpTo.load(); }

    std::function<void()> FNotify;
    mutable std::mutex FLock;
    std::condition_variable FWake;
    std::deque<TQueued> FQueue;
    std::deque<TSumListPiece> FPieces;
    std::size_t FWaitingRows = 0;
    bool FNotified = false;
    bool FEnding = false;
    std::uint64_t FLastSerial = 0;
    std::atomic<bool> FPaused{false};
    std::atomic<std::uint64_t> FCancelledUpTo{0};
    std::atomic<std::uint64_t> FReading{0};
    std::atomic<std::uint64_t> FDone{0};
    std::atomic<std::uint64_t> FTotal{0};
    std::thread FThread;
};
