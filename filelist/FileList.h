#pragma once

#include "filelist/CVNInfo.h"
#include "filelist/DroppedPaths.h"
#include "worker/FileWork.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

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

// The verdicts of the rows listed from checksum files.
struct TVerdictCounts {
    int OK = 0;
    int Mismatch = 0;
    int Missing = 0;
    int Pending = 0; // the line's digest is not known yet
};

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
    // Has the worker look whether the rows' files changed since their digests were read (the
    // window thread never looks at the files). Until it answers, their digests are neither
    // shown nor used; those of changed files are then dropped and worked out anew. `then` runs
    // once it has answered, at once when there is no worker. Cost O(rows) here.
    void Check(const QList<int>& rows, std::function<void()> then = {});
    // The rows' digests are dropped and worked out anew (the one in progress abandoned); a listed
    // file found missing stays so. Ends a Stop. Cost O(rows).
    void HashAgain(const QList<int>& rows);

    // Files, the files below folders (walked on a thread of their own, then added in one insert;
    // FolderWalked follows) and checksum files known by their names (verified, as VerifySumFile).
    void AddPaths(const QStringList& names);
    // Files not listed yet (by ListedPathKey), as new rows at the end.
    void AddFiles(const QStringList& names);
    // Lists the files the checksum file names, resolved against its folder, each wanting its
    // line's algorithm as well as the chosen one; a missing file is Missing at once, never hashed.
    // SumFileRead tells what else was found.
    void VerifySumFile(const QString& name);

    // Removes blocks of rows (first, last), sorted and apart; the worker forgets them first, so
    // nothing more is told of them.
    void RemoveRows(const std::vector<std::pair<int, int>>& blocks);
    void Clear();

    void Stop();
    void Resume();
    bool Stopped() const { return FStopped; }
    // Whether a row still wants a digest, a failed row waiting to be tried again included.
    bool HasWork() const;

    // Whether some row comes from a checksum file, and the verdicts; counted anew whenever rows
    // come or go, and after the worker's events while rows verify. Cost O(rows) then.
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
    // The answer to SaveFailedRows: the list written without the rows that still have no digest,
    // or nothing written (the save cancelled).
    void FinishSave(bool leaveOutFailed);
    void CancelSave();
    bool Saving() const { return FPendingSave.has_value(); }

    // Ends the folder walk and the worker (within one read chunk) and forgets the rows; nothing
    // more is told. The destructor does the same.
    void Close();

signals:
    // New rows at the end, first to last.
    void RowsAdded(int first, int last);
    // Rows came, went or changed their work: what depends on the list as a whole may change
    // (whether there is work, the verdicts).
    void ListChanged();
    void StoppedChanged(bool stopped);
    // A row shows how far its digest is.
    void ProgressShown();
    void FolderWalked(int skipped, const QStringList& unreadable);
    void SumFileRead(const TSumFileReport& report);
    void SaveWaiting(int known, int total);
    // The rows of a pending save that failed, as "NAME: REASON", once every other digest is
    // known; the save waits for FinishSave.
    void SaveFailedRows(const QStringList& failures);
    // error is empty when the list was written.
    void SaveEnded(const QString& list, const QString& error);

private:
    void AddRecords(std::vector<std::unique_ptr<TCVNInfo>> records, std::vector<TFileJob> jobs);
    // Stores what the worker did; queued by the worker's notification.
    void StoreEvents();
    void TakeWalkedFolders();
    void CountVerdicts(bool rowsChanged);
    void GoOnSaving();
    void SetStopped(bool stopped);

    TFileListModel* FModel;
    TFileWorkSetup FWorkSetup;
    std::unique_ptr<TCVNFileThread> FWorker;
    TAlgorithm FChosen = TAlgorithm::MD5;
    TRowId FLastRowId = 0;
    bool FStopped = false;
    bool FVerifying = false;
    TVerdictCounts FVerdicts;

    struct TPendingSave {
        QString ShownName;
        std::filesystem::path List;
        std::vector<TRowId> Ids;
        TAlgorithm Algorithm{};
        uint64_t Serial = 0;
        bool Checked = false;        // the worker answered the check of its rows
        bool Asking = false;         // SaveFailedRows awaits its answer
        bool LeaveOutFailed = false; // the answer was to save without them
    };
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
};
