#pragma once

#include "i18n/frmCVNBase.h"
#include "worker/FileWork.h"

#include <chrono>
#include <memory>
#include <string_view>

class QAction;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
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
    QGroupBox* CaseGroup;
    QFileDialog* OpenDialog;

    void HashText();
    void ShowTextHint(std::u16string_view text);
    void ElideTextHint();
    void UpdateFileComparison();
    void UpdateTextComparison();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void SetUpFileList();
    void ConnectHandlers();

    void FormCreate();
    void FormDestroy();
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
    void RequestAlgorithm();
    void FileListViewSelectItem(QObject* sender, int row, bool selected);
    // Stores what the worker did, on the window thread; queued by the worker's notification.
    void StoreResults();
    void ShowStopped(bool stopped);
    void UpdateButtons();
    void RenumberFiles();
    // The selected row nearest the top, or -1.
    int FirstSelectedRow() const;

    TRadioGroup* AlgorithmItems;
    TRadioGroup* CaseItems;
    TRadioGroup* EncodingItems;
    TFileListModel* FileListModel;

    TFileWorkSetup FWorkSetup;
    std::unique_ptr<TCVNFileThread> FileThread;
    TRowId FLastRowId = 0;
    bool FStopped = false;
    bool FStatusWidened = false;
};
