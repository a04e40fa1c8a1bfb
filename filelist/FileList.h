#pragma once

#include "filelist/CVNInfo.h"
#include "filelist/DroppedPaths.h"
#include "filelist/SumListReader.h"
#include "signature/ListSignature.h"
#include "worker/FileWork.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class TCVNFileThread;
class TFileListModel;

// The name of the checksum file of one algorithm, from the algorithm table: its list name where it
// has one (SHA256SUMS, B2SUMS), else CHECKSUMS with its extension (CHECKSUMS.sha3-256), else its
// name with SUMS (CRC32SUMS). A name that does not say the algorithm gets tagged lines.
QString ListNameOf(TAlgorithm algorithm);

// The verdicts of the rows listed from checksum files.
struct TVerdictCounts {
    int OK = 0;
    int Mismatch = 0;
    int Missing = 0;
    int Pending = 0; // the line's digest is not known yet
};

// The signature of a checksum file whose rows are listed.
struct TSumListSignature {
    int Id = 0; // the rows' TCVNInfo::SumList
    QString Name;
    bool Checking = false; // gpg is still at work; Signature is not known yet
    TListSignature Signature;
};

// The file list's logic, without a window: the rows (its model), adding files, folders and
// checksum files, the worker that hashes them, the worker's events turned into changed rows,
// the verdicts of verified lines and a checksum file written once its digests are known. Each
// row's state lives in its TCVNInfo, which only this class changes; the worker keeps its own
// copy of what rows want, and only this class talks to it. Used on one thread (the window's);
// the signals tell what changed.
class TFileList : public QObject {
    Q_OBJECT

public:
    // The worker is made with `work` once files are first added.
    explicit TFileList(TFileWorkSetup work = {}, QObject* parent = nullptr);
    ~TFileList() override;

    TFileListModel* Model() const { return FModel; }
    int Count() const;
    TCVNInfo& Info(int row) const;

    // The algorithm every row wants; rows not yet holding its digest wait for it, failed rows
    // are tried again at once, and every row is checked (see Check), so that no digest of a
    // file changed since is shown. Ends a Stop when there are rows. Cost O(rows).
    void Choose(TAlgorithm algorithm);
    TAlgorithm Chosen() const { return FChosen; }
    // The row wants this algorithm's digest too (a hint needs it); ends a Stop.
    void WantFor(int row, TAlgorithm algorithm);
    // The row's digest of the algorithm at `bits` bits, where that is not the length of the
    // row's own digests of it (a pasted value tried at another length): empty until known. The
    // first call asks the worker for it, for this row alone (ending a Stop); ListChanged follows
    // once it is known. Dropped with the row's digests, and a Stop forgets those not known yet.
    QString SizedDigest(int row, TAlgorithm algorithm, int bits);
    // Has the worker look whether the rows' files changed since their digests were read (the
    // window thread never looks at the files). Until it answers, their digests are neither
    // shown nor used; those of changed files are then dropped and worked out anew. `then` runs
    // once it has answered, at once when there is no worker. Cost O(rows) here.
    void Check(const QList<int>& rows, std::function<void()> then = {});
    // The rows' digests are dropped and worked out anew (the one in progress abandoned); a listed
    // file found missing stays so. Ends a Stop. Cost O(rows).
    void HashAgain(const QList<int>& rows);
    // The algorithms every row wants besides the chosen one, the listed rows and those added
    // later: the window's extra digest columns. One left out is no longer asked of rows added
    // later; listed rows still get it. Ends a Stop when one is new. Cost O(rows) for each new
    // algorithm.
    void WantAlso(TAlgorithmSet algorithms);

    // Files, the files below folders (walked on a thread of their own, then added in one insert;
    // FolderWalked follows) and checksum files known by their names (verified, as VerifySumFile,
    // so their rows come after the files given beside them).
    void AddPaths(const QStringList& names);
    // Files not listed yet (by ListedPathKey), as new rows at the end.
    void AddFiles(const QStringList& names);
    // Lists the files the checksum file names, resolved against its folder, each wanting its
    // line's algorithm as well as the chosen one; a missing file is Missing at once, never hashed.
    // The list is read and its files looked up on a thread of its own, lists one after another
    // in the order given; its rows come in batches (RowsAdded), each hashed as it comes. Once it
    // is read, SumFileRead tells what else was found, then VerifyFinished; a list that cannot be
    // opened gets only those two. The list's signature is checked on a thread of its own (gpg
    // takes its time) once the list is read; SignaturesChanged follows. Of a clear-signed list
    // only the signed text is listed, and of a list with a signature beside it the bytes that
    // were checked. Stop pauses the reading and the listing, Resume goes on; Clear and Close end
    // it, and nothing more of it is listed.
    void VerifySumFile(const QString& name);
    // Whether lists given to VerifySumFile are still being read.
    bool Reading() const { return !FReadLists.empty(); }
    // Of the list being read, its name and how many of its bytes were read; none when no list is.
    struct TReadProgress {
        QString Name;
        std::uint64_t Done = 0;
        std::uint64_t Total = 0;
    };
    std::optional<TReadProgress> ReadProgress() const;

    // The signatures of the checksum files that rows are listed from, in the order verified; a
    // file whose rows are all gone is forgotten.
    const std::vector<TSumListSignature>& Signatures() const { return FSignatures; }

    // Removes blocks of rows (first, last), sorted and apart; the worker forgets them first, so
    // nothing more is told of them.
    void RemoveRows(const std::vector<std::pair<int, int>>& blocks);
    void Clear();

    void Stop();
    void Resume();
    bool Stopped() const { return FStopped; }
    // Whether a row still wants a digest, a failed row waiting to be tried again included.
    bool HasWork() const;

    // Whether some row comes from a checksum file, and the verdicts; counted anew when rows are
    // added (other than a list's) or go, and kept up to date as a list's rows come and the
    // worker's events change them.
    bool Verifying() const { return FVerifying; }
    const TVerdictCounts& Verdicts() const { return FVerdicts; }

    // The files of the rows that are missing, so their digests of the chosen algorithm cannot
    // be known.
    QStringList MissingFiles(const QList<int>& rows) const;
    // Writes the rows' digests of the chosen algorithm to the list as coreutils lines (lower
    // case; names below the list's folder relative to it), once the rows are checked (see
    // Check) and their digests known: SaveWaiting tells how many are while some are not,
    // SaveEnded the outcome. Rows that failed (their file unreadable, gone, a name the system
    // refuses) are not waited for: once every other digest is known, SaveFailedRows names them
    // and FinishSave answers. Rows removed meanwhile are left out. A stopped list resumes, so
    // that the digests come. One save at a time.
    void Save(const QString& list, const QList<int>& rows);
    // How a save of several algorithms is written.
    enum TSaveForm {
        // One list of tagged lines, each row's lines together in the algorithms' order.
        OneList,
        // One list per algorithm in the folder of the given name, named by ListNameOf; each is
        // written as a save of its algorithm alone, and SaveEnded names the folder.
        ListPerAlgorithm
    };
    // As above for the digests of these algorithms. One algorithm in OneList form is the save
    // above.
    void Save(const QString& list, const QList<int>& rows,
              const std::vector<TAlgorithm>& algorithms, TSaveForm form);
    // The answer to SaveFailedRows: the list written without the rows that still have no digest,
    // or nothing written (the save cancelled).
    void FinishSave(bool leaveOutFailed);
    void CancelSave();
    bool Saving() const { return FPendingSave.has_value(); }

    // Ends the folder walk and the worker (within one read chunk) and forgets the rows; nothing
    // more is told. The destructor does the same.
    void Close();

signals:
    // New rows at the end, first to last; `more` when they follow rows of the same checksum file
    // added before.
    void RowsAdded(int first, int last, bool more);
    // Rows came, went or changed their work: what depends on the list as a whole may change
    // (whether there is work, the verdicts).
    void ListChanged();
    void StoppedChanged(bool stopped);
    // A row shows how far its digest is.
    void ProgressShown();
    void FolderWalked(int skipped, const QStringList& unreadable);
    void SumFileRead(const TSumFileReport& report);
    // A list given to VerifySumFile is read whole: its rows are listed and SumFileRead told.
    void VerifyFinished(const QString& name);
    // A list's signature was checked, or lists came or went.
    void SignaturesChanged();
    void SaveWaiting(int known, int total);
    // The rows of a pending save that failed, as "NAME: REASON", once every other digest is
    // known; the save waits for FinishSave.
    void SaveFailedRows(const QStringList& failures);
    // error is empty when the list was written.
    void SaveEnded(const QString& list, const QString& error);

private:
    // A verified list's rows add their verdicts to those counted; others count them all anew.
    // `more`: the rows follow those of their list added before.
    void AddRecords(std::vector<std::unique_ptr<TCVNInfo>> records, std::vector<TFileJob> jobs,
                    bool listedRows = false, bool more = false);
    // Lists what the reader read, a bounded number of rows per turn of the event loop, in one
    // insert per list.
    void TakeReadPieces();
    void ListPiece(TSumListPiece& piece);
    // Stores what the worker did; queued by the worker's notification.
    void StoreEvents();
    void TakeWalkedFolders();
    void TakeCheckedSignatures();
    // Once a verified line matched its own algorithm, the lines are taken to be of theirs: the
    // rows still waiting for their line's digest no longer want the other algorithms of its
    // length, which cost their computing in every read. Cost O(rows).
    void DropOtherAlgorithms();
    void CountVerdicts(bool rowsChanged);
    // The listed row's verdict was `before`: the counts take the change.
    void RecountVerdict(const TCVNInfo& info, TCVNInfo::TVerdict before);
    // Whether a row of the list is still listed, its first row having had this identity (0: it
    // listed none). Cost O(1) unless its rows were removed, then O(rows after them).
    bool RowOfListRemains(int sumList, TRowId firstId) const;
    // Adds the verdicts of the rows from `first` on, the last ones, to those counted.
    void CountAdded(int first);
    void GoOnSaving();
    void SetStopped(bool stopped);

    TFileListModel* FModel;
    TFileWorkSetup FWorkSetup;
    std::unique_ptr<TCVNFileThread> FWorker;
    TAlgorithm FChosen = TAlgorithm::MD5;
    TAlgorithmSet FAlso;
    TRowId FLastRowId = 0;
    bool FStopped = false;
    bool FVerifying = false;
    TVerdictCounts FVerdicts;

    struct TPendingSave {
        QString ShownName;
        std::filesystem::path List;
        std::vector<TRowId> Ids;
        std::vector<TAlgorithm> Algorithms;
        TSaveForm Form = OneList;
        uint64_t Serial = 0;
        bool Checked = false;        // the worker answered the check of its rows
        bool Asking = false;         // SaveFailedRows awaits its answer
        bool LeaveOutFailed = false; // the answer was to save without them
    };
    // What SizedDigest asked for, by row; an empty text while it is not known.
    struct TSizedDigest {
        TAlgorithm Algorithm;
        int Bits;
        QString Text;
    };
    std::map<TRowId, std::vector<TSizedDigest>> FSized;

    std::optional<TPendingSave> FPendingSave;
    uint64_t FLastSaveSerial = 0;

    struct TPendingCheck {
        std::vector<TRowId> Ids;
        std::function<void()> Then;
        bool AllRows; // of the whole list, the rows marked by their ticket (Ids empty)
    };
    // By the worker's ticket.
    std::map<uint64_t, TPendingCheck> FChecks;

    // The walk below added folders; joined before the list goes.
    std::thread FFolderWalk;
    // Handed over under a lock, as the worker's events are, so that the hand-over is one a
    // race checker can see.
    std::mutex FWalkedLock;
    std::vector<TExpandedPaths> FWalked;

    int FLastSumList = 0;
    // Reads the lists given to VerifySumFile; made with the first.
    std::unique_ptr<TSumListReader> FReader;
    struct TReadList {
        QString Name;
        int SumList = 0;     // once it is begun
        bool Plain = false;  // a line matched its own algorithm: no other algorithms are wanted
        bool Listed = false; // some of its rows were added
        TRowId FirstId = 0;  // the first of them
    };
    // The lists given and not read whole yet, by the reader's serial.
    std::map<std::uint64_t, TReadList> FReadLists;
    // When rows read were last listed, and the earliest they are listed again (see
    // TakeReadPieces); the timer takes them then.
    std::chrono::steady_clock::time_point FLastListing{};
    std::chrono::steady_clock::time_point FNextListing{};
    QTimer* FListingTimer;
    std::vector<TSumListSignature> FSignatures;
    // The checks at work by list id, joined when their result is taken or the list goes; their
    // results are handed over under a lock.
    std::map<int, std::thread> FSignatureChecks;
    std::mutex FCheckedLock;
    std::vector<std::pair<int, TListSignature>> FChecked;
};
