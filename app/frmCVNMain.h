#pragma once

#include "app/CVNFileThread.h"
#include "app/FileListCopy.h"
#include "i18n/frmCVNBase.h"

#include <chrono>

class QAction;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeView;
class TFileListModel;
class TRadioGroup;
struct TCVNInfo;

// The program's one top-level window: the File and Text pages, the choice of algorithm and letter
// case, Exit and About.
class TCVNMainForm : public TCVNBaseForm {
    Q_OBJECT

public:
    explicit TCVNMainForm(QWidget* parent = nullptr);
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
    QWidget* TextTabSheet;
    QLabel* TextLabel;
    QLineEdit* TextEdit;
    QGroupBox* EncodingGroup;
    QLabel* TextResultLabel;
    QLineEdit* TextResultEdit;
    QLabel* TextComparisonLabel;
    QLineEdit* TextComparisonEdit;
    QLabel* TextImage;
    QGroupBox* CaseGroup;
    QFileDialog* OpenDialog;
    // The file list's context menu. Each entry has its shortcut: Add anywhere in the window, the
    // others while the list has the focus; an entry that has nothing to act on is disabled.
    QMenu* FileListMenu;
    QAction* AddItem;
    QAction* CopySumLinesItem;
    QAction* CopyDigestsItem;
    QAction* OpenFolderItem;
    QAction* RemoveItem;
    TCVNFileThread* FileThread = nullptr;

    // How the worker computes a digest, taken when it is created.
    TComputeStep ComputeStep = DigestOfFile;
    // The least wait before a row whose file could not be read is tried again by itself; it
    // doubles with each further failure. Choosing an algorithm tries such rows again at once.
    std::chrono::milliseconds FailedRetryDelay{5000};

    void HashText();
    void UpdateFileComparison();
    void UpdateTextComparison();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The worker reads and changes the list in its synchronous steps.
    friend class TCVNFileThread;

    void SetUpFileList();
    // Makes the context menu's entries and their shortcuts; every entry is made here.
    void SetUpFileListMenu();
    void ConnectHandlers();
    // Screen readers name the picture buttons by their hints and the edits by their labels.
    void SetAccessibleNames();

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

    // The file list's operations.
    QString StatusText(const TCVNInfo& info) const;
    void AddButtonClick();
    void DeleteButtonClick();
    void CleanUpButtonClick();
    void WMDropFiles(QDropEvent* event);
    void AddFiles(const QStringList& names);
    void RequestAlgorithm();
    void FileListViewSelectItem(QObject* sender, int row, bool selected);
    void FreeFileRecord(int row);
    void UpdateButtons();
    void RenumberFiles();
    // The selected row nearest the top, or -1.
    int FirstSelectedRow() const;

    // The result box and the indicator show the current row: the one last clicked or moved to.
    void ShowCurrentDigest();
    // The digest column is as wide as the chosen algorithm's digests, up to half of the width
    // that the name and the digest share.
    void FitDigestColumn();
    void FileListViewContextPopup(const QPoint& position);
    void CopyDigestsItemClick();
    void CopySumLinesItemClick();
    void OpenFolderItemClick();
    // The selected rows from the top, with their digests as the digest column shows them.
    QList<TCopiedRow> SelectedDigests() const;

    TRadioGroup* AlgorithmItems;
    TRadioGroup* CaseItems;
    TRadioGroup* EncodingItems;
    TFileListModel* FileListModel;
    // The folder of the last files taken from the Add dialog; empty until then.
    QString FAddFolder;
};
