#pragma once

#include "app/DroppedPaths.h"
#include "app/FileListCopy.h"
#include "i18n/frmCVNBase.h"
#include "worker/FileWork.h"

#include <QString>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

class QAction;
class QFileDialog;
class QGroupBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressDialog;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeView;
class TCVNFileThread;
class TFileListModel;
class TRadioGroup;
struct TCVNInfo;

// The program's one top-level window: the File and Text pages, the choice of algorithm and letter
// case, Exit and About.
class TCVNMainForm : public TCVNBaseForm {
    Q_OBJECT

public:
    // The File page's worker is made with `work` once files are first added.
    explicit TCVNMainForm(QWidget* parent = nullptr, TFileWorkSetup work = {});
    ~TCVNMainForm() override;

    QPushButton* ExitButton;
    QPushButton* AboutButton;
    QTabWidget* PageControl;
    QWidget* FileTabSheet;
    QGroupBox* AlgorithmGroup;
    QLabel* FileLabel;
    QLabel* FileResultLabel;
    QLabel* FileComparisonLabel;
    QLineEdit* FileResultEdit;
    QLineEdit* FileComparisonEdit;
    QLabel* FileImage;
    QTreeView* FileListView;
    QToolButton* AddButton;
    QToolButton* DeleteButton;
    QToolButton* CleanUpButton;
    // Stops the work on the file list, or resumes it; Esc anywhere in the window does the same.
    QToolButton* StopButton;
    QAction* StopAction;
    QWidget* TextTabSheet;
    QLabel* TextLabel;
    QLineEdit* TextEdit;
    QGroupBox* EncodingGroup;
    QLabel* TextResultLabel;
    QLineEdit* TextResultEdit;
    QLabel* TextComparisonLabel;
    QLineEdit* TextComparisonEdit;
    QLabel* TextImage;
    // Beside the text's result: the characters the chosen encoding could not carry; hidden when
    // every character came through.
    QLabel* TextHintLabel;
    // Beside the file comparison box: the algorithm whose length a pasted digest has, when it is
    // not the chosen one, with a link that chooses it.
    QLabel* FileAlgorithmHint;
    QGroupBox* CaseGroup;
    QFileDialog* OpenDialog;
    // The file list's context menu. Each entry has its shortcut: Add and Stop/Resume anywhere in
    // the window, the others while the list has the focus; an entry with nothing to act on is
    // disabled.
    QMenu* FileListMenu;
    QAction* AddItem;
    // Adds the files below a folder chosen in FolderDialog, as a dropped folder.
    QAction* AddFolderItem;
    QFileDialog* FolderDialog;
    // Lists the files of checksum files chosen in VerifyDialog with the digests their lines
    // expect; each row's Status then shows its verdict.
    QAction* VerifyItem;
    QFileDialog* VerifyDialog;
    // Below the list's right end: how many listed lines verified, mismatched, are missing
    // (cut to its room; the whole text is its tooltip and accessible name); hidden while no row
    // comes from a checksum file.
    QLabel* VerifySummaryLabel;
    QAction* CopySumLinesItem;
    QAction* CopyDigestsItem;
    QAction* OpenFolderItem;
    QAction* RemoveItem;
    // Writes the digests of the chosen algorithm of the selected rows (all rows when none is) to
    // a checksum file chosen in SaveDialog; while some are still missing, SaveProgress shows how
    // many, and the file is written once they are known (or nothing, when it is cancelled).
    QAction* SaveChecksumsItem;
    QFileDialog* SaveDialog;
    QProgressDialog* SaveProgress = nullptr;

    // Adds files, and the files below folders (walked off the window thread, then added as one
    // insert); what the walk passes over or cannot read is told in a note. A checksum file known
    // by its name (see SumFileHintOfName) is verified instead (VerifySumFile).
    void AddPaths(const QStringList& names);
    // Lists the files the checksum file names, resolved against its folder, each hashed with its
    // line's algorithm as well as the chosen one. Lines that could not be read, an algorithm
    // this program lacks or an unreadable file are told in a note; what was read is listed.
    void VerifySumFile(const QString& name);

    void HashText();
    void ShowTextHint(std::u16string_view text);
    void ElideTextHint();
    void UpdateFileComparison();
    void ShowFileAlgorithmHint();
    // For an 8-digit value that is not the current row's CRC32: when it is the row's standard
    // CRC-32, says so in FileAlgorithmHint and returns true; asks the worker for that CRC first.
    bool ShowStandardCRCHint(const std::string& pasted);
    void PlaceFileAlgorithmHint();
    void UpdateTextComparison();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void SetUpFileList();
    // Makes the context menu's entries and their shortcuts; every entry is made here.
    void SetUpFileListMenu();
    void ConnectHandlers();

    void FormCreate();
    void FormDestroy();
    // The choices, the page, the window's place and the Add dialog's folder of the last run.
    void RestoreSettings();
    void SaveSettings();
    void FormResize();
    void FileTabSheetResize();
    void TextTabSheetResize();

    void AlgorithmGroupClick();
    void CaseGroupClick();
    void EncodingGroupClick();
    void TextEditChange();
    void TextComparisonEditChange();
    void FileComparisonEditChange();
    void ExitButtonClick();
    void AboutButtonClick();
    void StopButtonClick();

    // The file list's operations.
    QString StatusText(const TCVNInfo& info) const;
    void AddButtonClick();
    void DeleteButtonClick();
    void CleanUpButtonClick();
    void WMDropFiles(QDropEvent* event);
    void AddFiles(const QStringList& names);
    // Appends the records as new rows, selects them and gives the worker their jobs.
    void AddRecords(std::vector<std::unique_ptr<TCVNInfo>> records, std::vector<TFileJob> jobs);
    void ShowFolderNote(int skipped, const QStringList& unreadable);
    // A note that does not keep the user from the list.
    void ShowNote(const QString& objectName, const QString& text);
    void VerifyItemClick();
    void AddFolderItemClick();
    // Counts the verdicts anew; always after rows came or went, else only while rows verify.
    void UpdateVerifySummary(bool rowsChanged);
    void ElideVerifySummary();
    QString StatusHint(const TCVNInfo& info) const;
    void RequestAlgorithm();
    // The algorithm of the chosen item of the algorithm group.
    TAlgorithm ChosenAlgorithm() const;
    // The algorithm group's item, a button or an entry of its list.
    int ChosenWindowItem() const;
    void ChooseWindowItem(int item);
    void FileListViewSelectItem(QObject* sender, int row, bool selected);
    // Stores what the worker did, on the window thread; queued by the worker's notification.
    void StoreResults();
    // Lists what folder walks found; runs on the window's thread.
    void TakeWalkedFolders();
    void ShowStopped(bool stopped);
    void UpdateStopButton();
    void UpdateButtons();
    void RenumberFiles();
    // The selected row nearest the top, or -1.
    int FirstSelectedRow() const;

    // What the indicators' pictures say, for screen readers: "Match", "No match", translated.
    QStringList Verdicts() const;
    // The result box and the indicator show the current row: the one last clicked or moved to.
    void ShowCurrentDigest();
    // The digest column is as wide as the chosen algorithm's digests, as far as the names keep
    // half of the width they share with it, or 200 pixels of it in a wide list.
    void FitDigestColumn();
    void FileListViewContextPopup(const QPoint& position);
    void CopyDigestsItemClick();
    // A copy that leaves rows out says so, and why.
    void TellRowsLeftOut(qsizetype leftOut, qsizetype rows);
    void SaveChecksumsItemClick();
    // The rows Save checksums writes, from the top.
    QList<int> RowsToSave() const;
    void UpdateSaveItem();
    // Writes the pending checksum file once its digests are all known; else shows how many wait.
    void GoOnSaving();
    struct TPendingSave {
        std::filesystem::path List;
        QString ShownName;
        std::vector<TRowId> Ids;
        TAlgorithm Algorithm{};
    };
    std::optional<TPendingSave> FPendingSave;
    void CopySumLinesItemClick();
    void OpenFolderItemClick();
    // The selected rows as sorted, merged blocks of first and last row. Runtime cost
    // O(r log r) for r ranges of the selection.
    std::vector<std::pair<int, int>> SelectedBlocks() const;
    // The selected rows from the top, with their digests as the digest column shows them.
    QList<TCopiedRow> SelectedDigests() const;

    TRadioGroup* AlgorithmItems;
    // The algorithms beyond the group's buttons, its last choice: chosen when no button is.
    QComboBox* MoreAlgorithmsBox;
    TRadioGroup* CaseItems;
    TRadioGroup* EncodingItems;
    TFileListModel* FileListModel;
    // The folder of the last files taken from the Add dialog; empty until then.
    QString FAddFolder;

    TFileWorkSetup FWorkSetup;
    std::unique_ptr<TCVNFileThread> FileThread;
    // The walk below dropped folders; joined before the window goes.
    std::thread FFolderWalk;
    // Handed over under a lock, as the worker's events are, so that the hand-over is one a
    // race checker can see.
    std::mutex FWalkedLock;
    std::vector<TExpandedPaths> FWalked;
    TRowId FLastRowId = 0;
    bool FStopped = false;
    bool FStatusWidened = false;
    // Some row comes from a checksum file.
    bool FVerifying = false;
};
