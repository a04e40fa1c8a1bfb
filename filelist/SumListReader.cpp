/*
 * Reads checksum lists on a worker thread that the constructor starts. Read queues a name under
 * FLock with a rising serial, and Run takes the queued lists one at a time and passes each to
 * ReadList. ReadList sends its results as pieces through HandOver into the shared FPieces deque,
 * and the caller's thread drains that deque with Take. Cancelling works as a serial watermark:
 * every serial up to FCancelledUpTo counts as dropped, so lists queued later are still read.
 * FNotified keeps the notify callback to one call until Take empties the deque or returns nothing.
 */
#include "filelist/SumListReader.h"

#include "filelist/FileNameBytes.h"
#include "io/InputFile.h"
#include "platform/PathNames.h"
#include "sums/ListPaths.h"
#include "sums/SumAlgorithms.h"
#include "sums/SumLineReader.h"
#include "sums/SumParser.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Rows per piece: few enough that the caller lists them in a few milliseconds.
constexpr std::size_t PieceRows = 4096;
// A piece goes sooner when its lines come slowly (a slow disk, many missing files).
constexpr auto PieceTime = std::chrono::milliseconds(40);
// Reading waits while this many rows wait to be taken: enough for a turn of the caller's on a
// long list, few enough that the rows in between cost little memory.
constexpr std::size_t MostWaitingRows = 32 * PieceRows;

} // namespace

// On Windows the native path is already UTF-16. Elsewhere its raw bytes go through NameOfBytes,
// and NativePath reverses this with BytesOfName.
QString ShownPath(const fs::path& path) {
#ifdef _WIN32
    return QString::fromStdWString(path.native());
#else
    return NameOfBytes(path.native());
#endif
}

fs::path NativePath(const QString& name) {
#ifdef _WIN32
    return fs::path(name.toStdWString());
#else
    return fs::path(BytesOfName(name));
#endif
}

// exists also returns false when the query itself fails, so only a false with no error counts as
// missing.
bool FileIsMissing(const fs::path& path) {
    std::error_code error;
    return !fs::exists(path, error) && !error;
}

// FThread is the last member declared, so every other member is initialized before Run starts on
// the new thread.
TSumListReader::TSumListReader(std::function<void()> notify)
    : FNotify(std::move(notify)), FThread([this] { Run(); }) {}

// Setting the watermark to the largest serial cancels everything. A HandOver blocked on the bound,
// or a reader waiting on a pause, then wakes and gives up, and FEnding makes Run return at its
// next wait.
TSumListReader::~TSumListReader() {
    {
        const std::lock_guard lock(FLock);
        FEnding = true;
        FCancelledUpTo = std::numeric_limits<std::uint64_t>::max();
    }
    FWake.notify_all();
    FThread.join();
}

// The pre-increment makes the first serial 1, which keeps 0 free to mean "none" in Progress.
std::uint64_t TSumListReader::Read(const QString& name) {
    std::uint64_t serial = 0;
    {
        const std::lock_guard lock(FLock);
        serial = ++FLastSerial;
        FQueue.push_back({serial, name});
    }
    FWake.notify_all();
    return serial;
}

// Capping least at MostWaitingRows keeps a large least from waiting forever. With least 200000 the
// test uses 131072, because the reader stops adding at about that many rows. A piece that begins a
// list or carries a report is always returned.
std::vector<TSumListPiece> TSumListReader::Take(std::size_t least, std::size_t most, bool& more) {
    std::vector<TSumListPiece> taken;
    {
        const std::lock_guard lock(FLock);
        if (FWaitingRows < std::min(least, MostWaitingRows) &&
            std::none_of(FPieces.begin(), FPieces.end(),
                         [](const TSumListPiece& piece) { return piece.Begun || piece.Report; })) {
            more = false;
            FNotified = false;
            return taken;
        }
        std::size_t count = 0;
        // Only whole pieces are taken, and always at least one. With most 5000 and two waiting
        // pieces of 4096 rows, the first is taken and the second would make 8192, so it stays and
        // more is true.
        while (!FPieces.empty() && (taken.empty() || count + FPieces.front().Rows.size() <= most)) {
            count += FPieces.front().Rows.size();
            taken.push_back(std::move(FPieces.front()));
            FPieces.pop_front();
        }
        FWaitingRows -= count;
        more = !FPieces.empty();
        if (!more)
            FNotified = false;
    }
    // Taking rows can bring FWaitingRows under the bound, so this wakes a HandOver that is waiting
    // for room.
    FWake.notify_all();
    return taken;
}

void TSumListReader::Cancel() {
    {
        const std::lock_guard lock(FLock);
        // Every serial given so far is cancelled: the queued lists and the one being read. Serials
        // from later Read calls are greater and stay live.
        FCancelledUpTo = FLastSerial;
        FQueue.clear();
        // Rows already waiting are dropped with their count, so Take never returns anything from
        // the cancelled lists.
        FPieces.clear();
        FWaitingRows = 0;
        FNotified = false;
    }
    FWake.notify_all();
}

void TSumListReader::Pause(bool paused) {
    {
        const std::lock_guard lock(FLock);
        // The flag is set under the lock, so ReadList cannot check its wait condition between this
        // store and the notification and then miss the wake-up.
        FPaused = paused;
    }
    FWake.notify_all();
}

TSumListReader::TProgress TSumListReader::Progress() const {
    return {FReading.load(), FDone.load(), FTotal.load()};
}

void TSumListReader::Run() {
    for (;;) {
        TQueued next;
        {
            std::unique_lock lock(FLock);
            // A set FEnding ends the thread even when lists are still queued.
            FWake.wait(lock, [this] { return FEnding || !FQueue.empty(); });
            if (FEnding)
                return;
            next = std::move(FQueue.front());
            FQueue.pop_front();
            // Progress counters are reset under the lock before FReading names the new serial.
            FDone = 0;
            FTotal = 0;
            FReading = next.Serial;
        }
        ReadList(next);
        FReading = 0;
    }
}

bool TSumListReader::HandOver(TSumListPiece&& piece) {
    std::unique_lock lock(FLock);
    // Pieces without rows, meaning a list's beginning or its report, never wait for room. Because
    // the test happens before the rows are added, the waiting rows can exceed the bound by up to
    // one piece.
    FWake.wait(lock, [&] {
        return FWaitingRows < MostWaitingRows || piece.Rows.empty() || Cancelled(piece.Serial);
    });
    if (Cancelled(piece.Serial))
        return false;
    FWaitingRows += piece.Rows.size();
    FPieces.push_back(std::move(piece));
    // Told under the lock that Take takes, so that what the notification allocates is seen to
    // come before the window thread frees it.
    if (!FNotified)
        FNotify();
    // Stays set until Take drains the deque or returns nothing, so later pieces add no further
    // notifications.
    FNotified = true;
    return true;
}

void TSumListReader::ReadList(const TQueued& queued) {
    const std::uint64_t serial = queued.Serial;
    const fs::path list = NativePath(queued.Name);
    const TSumFileHint hint = SumFileHintOfName(NameOfPath(list));
    TSumListPiece piece;
    piece.Serial = serial;
    TSumFileReport report;
    report.Name = queued.Name;
    TSignedList found;
    TOpenFile file;
    // Failing to find or open the list yields one piece that holds only the Report and is never
    // Begun. Its result is not needed, since reading ends here anyway.
    try {
        found = FindListSignature(list);
        // The file is opened as a stream only when no signed bytes were found and the name names a
        // supported algorithm. Otherwise the lines come from the bytes FindListSignature returned.
        if (found.ListBytes.empty() && hint.Unsupported.empty())
            file = OpenInput(list);
    } catch (const std::system_error& error) {
        report.Error = QString::fromStdString(error.code().message());
        piece.Report = std::move(report);
        HandOver(std::move(piece));
        return;
    }

    const bool checkByGpg = (found.ClearSigned || !found.SignatureFile.empty()) &&
                            found.NotCheckedReason.empty() && SignatureCheckBuilt();
    piece.Begun = true;
    piece.CheckByGpg = checkByGpg;
    // When gpg is not needed, the verdict goes out in the first piece. When it is, Found goes out
    // with the last piece.
    if (!checkByGpg)
        piece.Signature = CheckListSignature(found);
    // The Begun piece has no rows, so it passes HandOver at once, ahead of any row of this list.
    if (!HandOver(std::move(piece)))
        return;
    // Reset after the move so the next piece starts empty with the same serial.
    piece = {};
    piece.Serial = serial;

    report.Outside = found.OutsideLines;
    std::vector<std::uint64_t> improper;
    bool listed = false;
    if (!hint.Unsupported.empty()) {
        report.Unsupported = QString::fromUtf8(hint.Unsupported.data(),
                                               static_cast<qsizetype>(hint.Unsupported.size()));
    } else {
        // A signed list is read from the bytes whose signature is checked; of a clear-signed one
        // its signed text, whose line numbers start where the text does in the file.
        const std::string_view text = found.ClearSigned ? found.SignedText : found.ListBytes;
        const std::uint64_t before = found.ClearSigned ? found.SignedFirstLine - 1 : 0;
        TSumLineReader::TSource source;
        if (file != nullptr) {
            std::error_code error;
            const std::uintmax_t size = fs::file_size(list, error);
            // An unknown size leaves Total at 0.
            FTotal = error ? 0 : size;
            source = SourceOfStream(file.get());
        } else {
            FTotal = text.size();
            source = SourceOfBytes(text);
        }
        // Each block the reader pulls adds its byte count to FDone, which Progress reads while the
        // list is being read.
        TSumLineReader reader([this, &source](char* buffer, std::size_t size) {
            const std::size_t got = source(buffer, size);
            FDone += got;
            return got;
        });
        TSumParser parser(hint);
        std::error_code error;
        const fs::path absoluteList = fs::absolute(list, error);
        // Listed names resolve against the absolute list path, or against the path as given when
        // making it absolute fails.
        const fs::path& base = error ? list : absoluteList;
        auto last = std::chrono::steady_clock::now();
        try {
            TSumRawLine line;
            TSumEntry entry;
            // The parser can report a line that turned out unfinished only after reading later
            // lines. This collects that number, shifted by before, after each parse and again
            // after Finish.
            const auto noteUnfinished = [&] {
                if (const std::optional<std::uint64_t> number = parser.TakeUnfinished())
                    improper.push_back(*number + before);
            };
            while (reader.Next(line)) {
                // A cancel takes effect between lines, and the rows parsed so far are dropped.
                if (Cancelled(serial))
                    return;
                // The atomic is checked first without the lock, so the lock is taken only while
                // paused. The wait also ends on a cancel, including the destructor's.
                if (FPaused) {
                    std::unique_lock lock(FLock);
                    FWake.wait(lock, [&] { return !FPaused || Cancelled(serial); });
                }
                const TSumLineKind kind = parser.Parse(line, entry);
                noteUnfinished();
                if (kind == TSumLineKind::Improper)
                    improper.push_back(line.Number + before);
                if (kind != TSumLineKind::Entry)
                    continue;
                listed = true;
                // Every line is a row of its own, even of a file listed already: each has its
                // verdict.
                fs::path path = PathOfListedName(base, entry.Name);
                auto info = std::make_unique<TCVNInfo>();
                info->FileName = ShownPath(path);
                info->ExpectedAlgorithm = entry.Algorithm;
                info->ExpectedDigest = QString::fromStdString(entry.Digest).toUpper();
                // A length is kept only when it differs from the algorithm's normal digest length.
                if (entry.Bits != 0 && entry.Bits != InfoOf(entry.Algorithm).DigestBits)
                    info->ExpectedBits = entry.Bits;
                info->ExpectedSize = entry.Size;
                info->OtherAlgorithms = OtherAlgorithmsOfLine(entry);
                // A file that is not there is reported, not tried again.
                info->FileMissing = FileIsMissing(path);
                // A missing file gets its final state here, so the caller does not try it again.
                if (info->FileMissing)
                    info->Status = TCVNInfo::StatusDone;
                piece.Rows.push_back(std::move(info));
                piece.Paths.push_back(std::move(path));
                const auto now = std::chrono::steady_clock::now();
                // The elapsed time is checked only after an entry line, so a piece is sent after
                // 4096 rows or at the first entry 40 ms after the previous send.
                if (piece.Rows.size() >= PieceRows || now - last >= PieceTime) {
                    last = now;
                    if (!HandOver(std::move(piece)))
                        return;
                    piece = {};
                    piece.Serial = serial;
                }
            }
            // Gives the parser the end of input, which can turn a pending line into an unfinished
            // one.
            parser.Finish();
            noteUnfinished();
        } catch (const std::system_error&) {
            // Rows parsed before the error stay in the piece and go out with the report.
            report.ReadFailed = true;
        }
    }
    // Both an unsupported algorithm and a read error are reported by their own fields, not as an
    // empty list.
    report.NoLines = report.Unsupported.isEmpty() && !listed && !report.ReadFailed;
    if (listed)
        report.Improper = std::move(improper);
    piece.Report = std::move(report);
    if (checkByGpg)
        piece.Found = std::move(found);
    // The last HandOver's result is not needed: a cancelled list's report is simply dropped.
    HandOver(std::move(piece));
}
