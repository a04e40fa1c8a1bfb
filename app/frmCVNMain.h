#pragma once

#include "app/FormAnswers.h"
#include "filelist/FileListCopy.h"
#include "i18n/frmCVNBase.h"
#include "worker/FileWork.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QAction;
class TAlgorithmColumnsMenu;
class QFileDialog;
class QGroupBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QProgressDialog;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeView;
class TCVNHelpForm;
class TFileList;
class TFileListModel;
class TRadioGroup;
struct TCVNInfo;
struct TSumFileReport;
struct TSumListSignature;

// The program's one top-level window: the File and Text pages, the choice of algorithm and letter
// case, Exit and About.
class TCVNMainForm : public TCVNBaseForm {
    Q_OBJECT

public:
    // The File page's worker is made with `work` once files are first added; the window's
    // questions are put through `answers`.
    explicit TCVNMainForm(QWidget* parent = nullptr, TFileWorkSetup work = {},
                          TFormAnswers answers = {});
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
    // Before the counts, on their line: the signature of the verified checksum files (the one
    // that matters most when there are several), cut to its room; the whole text of each file's
    // is its tooltip. Red for a bad signature.
    QLabel* VerifySignatureLabel;
    QAction* CopySumLinesItem;
    QAction* CopyDigestsItem;
    QAction* OpenFolderItem;
    QAction* RemoveItem;
    // Works out the selected rows' digests anew, from their files as they are now (F5).
    QAction* HashAgainItem;
    // Writes the digests of the chosen algorithm of the selected rows (all rows when none is) to
    // a checksum file chosen in SaveDialog; while some are still missing, SaveProgress shows how
    // many, and the file is written once they are known (or nothing, when it is cancelled).
    QAction* SaveChecksumsItem;
    // With extra Hash columns shown, its file types choose the form: the first one list of every
    // shown algorithm, the second one list per algorithm in the chosen folder.
    QFileDialog* SaveDialog;
    QProgressDialog* SaveProgress = nullptr;
    // Above the pages: every command of the window by its name and shortcut, the context menu's
    // entries included; the controls below keep their places relative to one another.
    QMenuBar* MainMenu;
    QMenu* FileMenu;
    QMenu* EditMenu;
    QMenu* ViewMenu;
    QMenu* HelpMenu;
    QAction* ExitItem;
    QAction* ClearListItem;
    // Opens the user's page shipped with the program, in the window's language where it has one.
    QAction* HelpItem;
    QAction* AboutItem;
    // The algorithms ticked for extra Hash columns, each computed for every row; the list
    // header's context menu, and a submenu wherever else it is hung.
    TAlgorithmColumnsMenu* AlgorithmColumnsMenu;

    // Adds files, and the files below folders; a checksum file known by its name is verified
    // (see TFileList::AddPaths). What a walk passes over or cannot read, and what a checksum
    // file holds besides its lines, is told in a note.
    void AddPaths(const QStringList& names);

    void HashText();
    void ShowTextHint(std::u16string_view text);
    void ElideTextHint();
    void UpdateFileComparison();
    void ShowFileAlgorithmHint();
    // For an untagged value that is not the current row's digest: when it is the row's digest of
    // other algorithms of its length, algorithms of variable length at that length included,
    // names them in FileAlgorithmHint, each with a link that chooses it where the list shows that
    // length, and returns true; asks the worker for those digests first, for that row alone.
    bool ShowSameLengthHint(const std::string& pasted);
    // The algorithm's title, with a length in bits that is not its default ("BLAKE2b-256").
    static QString TitleAtLength(const TAlgorithmInfo& algorithm, int bits);
    // The hint's link that chooses the algorithm (one the window offers), named "use TITLE".
    QString UseLink(const TAlgorithmInfo& algorithm, const QString& title) const;
    // Why a match of another length has no link.
    QString SizedMatchNote() const;
    void PlaceFileAlgorithmHint();
    void UpdateTextComparison();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void SetUpFileList();
    // Makes the context menu's entries and their shortcuts; every entry is made here.
    void SetUpFileListMenu();
    // The menu bar over the context menu's entries and the window's buttons, with the controls
    // moved below it.
    void SetUpMainMenu();
    void HelpItemClick();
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
    // The new rows join the rows selected before; the first of them becomes the current row,
    // unless they continue a checksum file's rows (more), whose first row stays current.
    void SelectAddedRows(int first, int last, bool more);
    void ShowFolderNote(int skipped, const QStringList& unreadable);
    // Lines that could not be read, an algorithm this program lacks or an unreadable file.
    void ShowSumFileNote(const TSumFileReport& report);
    // A note that does not keep the user from the list.
    void ShowNote(const QString& objectName, const QString& text);
    void VerifyItemClick();
    void AddFolderItemClick();
    void UpdateVerifySummary();
    void ElideVerifySummary();
    void UpdateVerifySignature();
    // One file's signature: in a few words, and in full.
    QString SignatureText(const TSumListSignature& signature, bool full) const;
    QString StatusHint(const TCVNInfo& info) const;
    void RequestAlgorithm();
    // The algorithm of the chosen item of the algorithm group.
    TAlgorithm ChosenAlgorithm() const;
    // The list's digest columns: the chosen algorithm's, then the ticked ones.
    std::vector<TAlgorithm> ShownAlgorithms() const;
    // The extra Hash columns of the ticked algorithms, wanted by every row; the selected rows
    // stay selected.
    void ShowAlgorithmColumns();
    // The algorithm group's item, a button or an entry of its list.
    int ChosenWindowItem() const;
    void ChooseWindowItem(int item);
    void FileListViewSelectItem(QObject* sender, int row, bool selected);
    // The list's rows changed as a whole: the buttons, the summary.
    void FileListChange();
    // Room for the progress text; the file names give way until progress has ended.
    void WidenStatusColumn();
    void SettleStatusColumn();
    // The status column's width without progress: room for "(untrusted)" while a verified
    // list's signature is bad.
    int RestingStatusWidth() const;
    void ShowStopped(bool stopped);
    void UpdateStopButton();
    void UpdateButtons();
    // The selected row nearest the top, or -1.
    int FirstSelectedRow() const;

    // What the indicators' pictures say, for screen readers: "Match", "No match", translated.
    QStringList Verdicts() const;
    // The result box and the indicator show the current row: the one last clicked or moved to.
    void ShowCurrentDigest();
    // The digest columns are as wide as their algorithms' digests, as far as the names keep half
    // of the width they share with them, or 200 pixels of it in a wide list.
    void FitDigestColumn();
    // The width of a digest column that shows the algorithm's digests whole.
    int DigestColumnWidth(TAlgorithm algorithm) const;
    // The window's size at its first start: the created size, grown so that the list shows a
    // whole SHA-256 digest and ten rows, within the screen.
    QSize FirstSize() const;
    void FileListViewContextPopup(const QPoint& position);
    void CopyDigestsItemClick();
    // A copy that leaves rows out says so, and why.
    void TellRowsLeftOut(qsizetype leftOut, qsizetype rows);
    void SaveChecksumsItemClick();
    // The rows Save checksums writes, from the top.
    QList<int> RowsToSave() const;
    void UpdateSaveItem();
    // The Save dialog offers the chosen algorithm's list name (SHA256SUMS) and extensions.
    void ProposeSaveName();
    // Whether the list may be saved under this name: yes, unless the name stands for another
    // algorithm and the user does not want it so.
    bool SaveNameFits(const QString& list);
    // How many of the digests of a pending save are known.
    void ShowSaveWaiting(int known, int total);
    void SaveEnded(const QString& list, const QString& error);
    void SaveFailedRows(const QStringList& failures);
    bool AskLeaveOutFailedInMessageBox(const QString& text);
    void HashAgainItemClick();
    void CloseSaveProgress();
    void CopySumLinesItemClick();
    void OpenFolderItemClick();
    // The selected rows as sorted, merged blocks of first and last row. Runtime cost
    // O(r log r) for r ranges of the selection.
    std::vector<std::pair<int, int>> SelectedBlocks() const;
    // The selected rows from the top.
    QList<int> SelectedRows() const;
    // The selected rows from the top, with their digests as the digest column shows them.
    QList<TCopiedRow> SelectedDigests() const;

    TRadioGroup* AlgorithmItems;
    // The algorithms beyond the group's buttons, its last choice: chosen when no button is.
    QComboBox* MoreAlgorithmsBox;
    TRadioGroup* CaseItems;
    TRadioGroup* EncodingItems;
    TFileList* FileList;
    TFileListModel* FileListModel;
    // The folder of the last files taken from the Add dialog; empty until then.
    QString FAddFolder;

    TFormAnswers FAnswers;
    bool FStatusWidened = false;
    bool FFocusShown = false;
    QTimer* FStatusSettle;
    // Made when Help is first asked for; a window of its own, kept open beside this one.
    TCVNHelpForm* FHelpWindow = nullptr;
};
