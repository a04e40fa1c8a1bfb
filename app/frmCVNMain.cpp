/*
 * Builds and runs the program's main window: a File page whose list view shows a TFileList's rows
 * through its model, and a Text page that hashes typed text as it changes. The constructor takes
 * the widgets from the generated form, adds the labels and the More box the form lacks, builds
 * menus and file dialogs, then connects handlers, translates texts, sizes the window and restores
 * the saved settings, in that order. The chosen algorithm lives in either the radio group or the
 * More box; ChosenWindowItem reads whichever holds it, and each new choice runs
 * AlgorithmGroupClick to refresh list, columns, text digest and hints. The list's signals (rows
 * added, progress, verification reports, save steps) come back to slots that update buttons,
 * column widths, notes and dialogs, and the destructor writes the settings before closing the
 * list.
 */
#include "app/frmCVNMain.h"

#include "about/frmCVNAbout.h"
#include "app/AlgorithmColumnsMenu.h"
#include "app/FileListDelegate.h"
#include "app/HelpWindow.h"
#include "app/Pictures.h"
#include "app/ProgressText.h"
#include "app/RadioGroup.h"
#include "app/SaveForms.h"
#include "app/WindowSettings.h"
#include "filelist/AsciiCase.h"
#include "filelist/CVNInfo.h"
#include "filelist/FileList.h"
#include "filelist/FileListModel.h"
#include "filelist/SystemNames.h"
#include "platform/TextEncoding.h"
#include "sums/PastedDigest.h"
#include "sums/SumAlgorithms.h"
#include "ui_frmCVNMain.h"

#include <QAbstractItemView>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Lower bounds of the window; SetUpMainMenu adds the menu bar's height to the minimum height, and
// FormResize pushes the width back to MinimumClientWidth.
const int MinimumClientWidth = 400;
const int MinimumClientHeight = 336;
// Resting width of the Status column in pixels; it also counts in FirstSize's list width, and
// WidenStatusColumn and RestingStatusWidth never make the column narrower than this.
const int StatusColumnWidth = 100;
// Progress is told a few times a second while it shows; this long without it, it has ended.
const std::chrono::milliseconds StatusSettleDelay{3000};

// The label's text as the accessible name of the control it labels.
QString LabelName(const QLabel* label) {
    // The label's text is copied before the '&' mnemonic markers are removed, so the label keeps
    // its keyboard letter; e.g. '&Text:' gives 'Text:'.
    return QString(label->text()).remove(QLatin1Char('&'));
}

// What is compared of the comparison box: the digest, without the blanks around it, or the
// digest of a pasted checksum line; else the text as it is.
QString ComparedValue(const QString& text) {
    // When PastedDigest finds a digest in the text, that digest alone is compared, so a pasted
    // line with more than the value still compares just the value; otherwise the text is compared
    // as typed.
    if (const std::optional<TPastedDigest> pasted = PastedDigest(text.toStdString()))
        return QString::fromStdString(pasted->Digest);
    return text;
}

// The verdict's words name the picture for screen readers: match first, mismatch second.
void ShowMatch(QLabel* image, const QLineEdit* comparison, const QLineEdit* result,
               const QStringList& verdicts) {
    // An empty comparison box hides the picture instead of showing a mismatch.
    if (comparison->text().isEmpty()) {
        image->hide();
        return;
    }
    image->show();
    // The result box holds the digest in the case the Case group chose; the verdict comes from
    // SameTextAscii rather than from plain equality of the two strings.
    const bool same = SameTextAscii(ComparedValue(comparison->text()), result->text());
    // Loaded afresh each time, as the picture of a resource.
    image->setPixmap(LoadTransparentBitmap(same ? QStringLiteral(":/bitmaps/OKBITMAP.bmp")
                                                : QStringLiteral(":/bitmaps/ERRORBITMAP.bmp")));
    // verdicts needs at least two entries; Verdicts() gives exactly these two, match at index 0
    // and mismatch at 1.
    image->setAccessibleName(verdicts[same ? 0 : 1]);
}

// The first ten line numbers, and "..." after them when there are more.
QString ShownLineNumbers(const std::vector<std::uint64_t>& numbers) {
    // With numbers 3, 5 and 8 the text is '3, 5, 8'; with twelve numbers only the first ten are
    // joined, followed by ', ...'.
    constexpr std::size_t Shown = 10;
    QStringList lines;
    for (std::size_t i = 0; i < numbers.size() && i < Shown; ++i)
        lines << QString::number(numbers[i]);
    return lines.join(QStringLiteral(", ")) +
           (numbers.size() > Shown ? QStringLiteral(", ...") : QString());
}

} // namespace

// The list is created first, with this window as parent, since the set-up steps below read its
// model; FAnswers holds the answer callbacks that SaveNameFits and SaveFailedRows use.
TCVNMainForm::TCVNMainForm(QWidget* parent, TFileWorkSetup work, TFormAnswers answers)
    : TCVNBaseForm(parent), FileList(new TFileList(std::move(work), this)),
      FAnswers(std::move(answers)) {
    // The generated Ui object is local: the widgets it creates are children of this window, and
    // only the pointers copied into members below are kept.
    Ui::TCVNMainForm ui;
    ui.setupUi(this);
    ExitButton = ui.ExitButton;
    AboutButton = ui.AboutButton;
    PageControl = ui.PageControl;
    FileTabSheet = ui.FileTabSheet;
    AlgorithmGroup = ui.AlgorithmGroup;
    FileLabel = ui.FileLabel;
    FileResultLabel = ui.FileResultLabel;
    FileComparisonLabel = ui.FileComparisonLabel;
    FileResultEdit = ui.FileResultEdit;
    FileComparisonEdit = ui.FileComparisonEdit;
    FileImage = ui.FileImage;
    FileListView = ui.FileListView;
    AddButton = ui.AddButton;
    DeleteButton = ui.DeleteButton;
    CleanUpButton = ui.CleanUpButton;
    StopButton = ui.StopButton;
    TextTabSheet = ui.TextTabSheet;
    TextLabel = ui.TextLabel;
    TextEdit = ui.TextEdit;
    EncodingGroup = ui.EncodingGroup;
    TextResultLabel = ui.TextResultLabel;
    TextResultEdit = ui.TextResultEdit;
    TextComparisonLabel = ui.TextComparisonLabel;
    TextComparisonEdit = ui.TextComparisonEdit;
    TextImage = ui.TextImage;
    CaseGroup = ui.CaseGroup;
    // Labels missing from the designer form are made here as children of their pages and start
    // hidden; TextTabSheetResize, PlaceFileAlgorithmHint, FileTabSheetResize and
    // ElideVerifySummary give them their places.
    TextHintLabel = new QLabel(TextTabSheet);
    TextHintLabel->setObjectName(QStringLiteral("TextHintLabel"));
    TextHintLabel->setStyleSheet(QStringLiteral("color: #B00000"));
    TextHintLabel->hide();
    FileAlgorithmHint = new QLabel(FileTabSheet);
    FileAlgorithmHint->setObjectName(QStringLiteral("FileAlgorithmHint"));
    FileAlgorithmHint->setTextFormat(Qt::RichText);
    FileAlgorithmHint->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FileAlgorithmHint->hide();
    VerifySummaryLabel = new QLabel(FileTabSheet);
    VerifySummaryLabel->setObjectName(QStringLiteral("VerifySummaryLabel"));
    VerifySummaryLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    VerifySummaryLabel->hide();
    VerifySignatureLabel = new QLabel(FileTabSheet);
    VerifySignatureLabel->setObjectName(QStringLiteral("VerifySignatureLabel"));
    VerifySignatureLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    VerifySignatureLabel->hide();

    AlgorithmItems = new TRadioGroup(AlgorithmGroup, 1);
    // Below the buttons, the list of the other algorithms the window offers, in item order.
    constexpr int MoreHeight = 22;
    // The algorithm group grows by MoreHeight (22 pixels) to hold the More box, and the Case group
    // below it moves down by 22 - 12 = 10 pixels.
    AlgorithmGroup->resize(AlgorithmGroup->width(), AlgorithmGroup->height() + MoreHeight);
    CaseGroup->move(CaseGroup->x(), CaseGroup->y() + MoreHeight - 12);
    AlgorithmItems->ReserveBottom(MoreHeight);
    MoreAlgorithmsBox = new QComboBox(AlgorithmGroup);
    MoreAlgorithmsBox->setObjectName(QStringLiteral("MoreAlgorithmsBox"));
    // The box starts 8 pixels inside the group's left edge, ends 4 pixels above its new bottom,
    // and is 20 pixels high, 2 less than the added strip.
    MoreAlgorithmsBox->setGeometry(8, AlgorithmGroup->height() - MoreHeight - 4,
                                   AlgorithmGroup->width() - 14, MoreHeight - 2);
    // Entry 0 is a blank placeholder carrying -1 as data; ChooseWindowItem and the activated
    // handler treat an entry index of 0 or less as no choice, and ChosenWindowItem would read -1
    // from it.
    MoreAlgorithmsBox->addItem(QString(), -1);
    std::vector<const TAlgorithmInfo*> more;
    // Only algorithms whose window item is at or past the radio group's count go in the box; items
    // below the count are the radio buttons themselves.
    for (const TAlgorithmInfo& row : Algorithms())
        if (row.WindowItem && *row.WindowItem >= AlgorithmItems->Count())
            more.push_back(&row);
    // Sorted by window item, so the box's order follows the items' numbering whatever the order of
    // Algorithms().
    std::sort(more.begin(), more.end(), [](const TAlgorithmInfo* a, const TAlgorithmInfo* b) {
        return *a->WindowItem < *b->WindowItem;
    });
    for (const TAlgorithmInfo* row : more)
        MoreAlgorithmsBox->addItem(QString::fromUtf8(row->Title), *row->WindowItem);
    CaseItems = new TRadioGroup(CaseGroup, 1);
    EncodingItems = new TRadioGroup(EncodingGroup, 3);

    QIcon icon;
    // One icon holding three sizes, from which each place that shows the icon can take the
    // closest.
    for (int side : {16, 32, 48})
        icon.addFile(QStringLiteral(":/icons/MAINICON-%1.png").arg(side));
    setWindowIcon(icon);

    SetButtonStrip(AddButton, QStringLiteral(":/bitmaps/AddButton.bmp"));
    SetButtonStrip(DeleteButton, QStringLiteral(":/bitmaps/DeleteButton.bmp"));
    SetButtonStrip(CleanUpButton, QStringLiteral(":/bitmaps/CleanUpButton.bmp"));
    // The flat picture buttons take the focus; a frame shows which one has it.
    for (QToolButton* button : {StopButton, AddButton, DeleteButton, CleanUpButton})
        button->setStyleSheet(QStringLiteral(
            "QToolButton:focus { border: 1px solid palette(highlight); border-radius: 3px; }"));
    // Single-shot and restarted by every WidenStatusColumn, it fires only when StatusSettleDelay
    // passes with no progress report; SettleStatusColumn then narrows the Status column again.
    FStatusSettle = new QTimer(this);
    FStatusSettle->setSingleShot(true);
    FStatusSettle->setInterval(StatusSettleDelay);
    connect(FStatusSettle, &QTimer::timeout, this, &TCVNMainForm::SettleStatusColumn);
    // Escape belongs to the window itself, so it stops or resumes from any control; the action's
    // text and enabled state follow the Stop button through ShowStopped and UpdateStopButton.
    StopAction = new QAction(this);
    StopAction->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(StopAction);
    // Made before SetUpFileList and the menus, which put it in the header's context menu, the list
    // menu and the View menu.
    AlgorithmColumnsMenu = new TAlgorithmColumnsMenu(this);
    // SetUpFileListMenu must come before SetUpMainMenu, whose File, Edit and View menus reuse the
    // list menu's actions.
    SetUpFileList();
    SetUpFileListMenu();
    SetUpMainMenu();

    // The dialogs are kept for the window's life rather than made per use, so each keeps its
    // settings between openings.
    OpenDialog = new QFileDialog(this);
    OpenDialog->setFileMode(QFileDialog::ExistingFiles);
    // "*" and not "*.*", so that names without a dot are listed too.
    OpenDialog->setNameFilter(QStringLiteral("All Files(*.*) (*)"));
    OpenDialog->setOption(QFileDialog::HideNameFilterDetails);
    FolderDialog = new QFileDialog(this);
    FolderDialog->setFileMode(QFileDialog::Directory);
    FolderDialog->setOption(QFileDialog::ShowDirsOnly);
    VerifyDialog = new QFileDialog(this);
    VerifyDialog->setFileMode(QFileDialog::ExistingFiles);
    // Every list name and extension of the table, and the names of lists of tagged lines.
    QStringList patterns;
    for (const TAlgorithmInfo& row : Algorithms()) {
        // Extensions become '*.ext' patterns; list names are upper-cased with a trailing '*', so a
        // list name followed by more characters matches too.
        for (const std::string_view extension : row.Extensions)
            patterns << QStringLiteral("*.") + QString::fromUtf8(extension);
        for (const std::string_view name : row.ListNames)
            patterns << QString::fromUtf8(name).toUpper() + QLatin1Char('*');
    }
    for (const std::string_view pattern : TaggedListPatterns)
        patterns << QString::fromUtf8(pattern);
    // The checksum patterns form the first filter, so the dialog opens with it; all files are the
    // second choice.
    VerifyDialog->setNameFilters(
        {QStringLiteral("Checksum files (%1)").arg(patterns.join(QLatin1Char(' '))),
         QStringLiteral("All Files(*.*) (*)")});
    SaveDialog = new QFileDialog(this);
    SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog->setFileMode(QFileDialog::AnyFile);
    // Qt's own dialog leaves its name completion's list open when Enter accepts a typed name;
    // the list would take the next key pressed in this window.
    for (QFileDialog* dialog : {OpenDialog, FolderDialog, VerifyDialog, SaveDialog})
        connect(dialog, &QDialog::finished, dialog, [dialog] {
            for (const QCompleter* completer : dialog->findChildren<QCompleter*>())
                if (completer->popup() != nullptr)
                    completer->popup()->hide();
        });

    // Handlers are connected before FormCreate and RestoreSettings, whose choices (checked radio
    // buttons, the Stop button's state) must reach the handlers as a user's would.
    ConnectHandlers();
    // Texts are translated before the labels are sized below, so each label fits its translated
    // text.
    FormCreate();

    // Labels take the size of their text, translated or not, with their top-left corner kept.
    for (QLabel* label : {FileLabel, FileResultLabel, FileComparisonLabel, TextLabel,
                          TextResultLabel, TextComparisonLabel})
        label->adjustSize();

    // First the size that fits the list, centred on the window's screen; RestoreSettings may then
    // replace this place with the saved one.
    resize(FirstSize());
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                    screen()->availableGeometry()));
    RestoreSettings();
    // Whichever item the settings chose, the list wants its digests.
    FileList->Choose(ChosenAlgorithm());
    AlgorithmColumnsMenu->SetChosen(ChosenAlgorithm());
    ShowAlgorithmColumns();
    // The menu bar is in no layout, so its width is set by hand here and again in FormResize.
    MainMenu->resize(width(), MainMenu->height());
    // The first control in the tab order, so that no key acts before the user looks.
    PageControl->setFocus(Qt::OtherFocusReason);
}

// The destructor saves the settings while the controls still hold the user's choices, then closes
// the list (FormDestroy).
TCVNMainForm::~TCVNMainForm() {
    FormDestroy();
}

// Connects the view to the list's model and sets up the header's column widths, the digest
// delegate, the context menus and the palette.
void TCVNMainForm::SetUpFileList() {
    FileListModel = FileList->Model();
    // The model gets the status text and hint through these callbacks, so the words shown in the
    // Status column come from this window's translations.
    FileListModel->SetStatusText([this](const TCVNInfo& info) { return StatusText(info); });
    FileListModel->SetStatusHint([this](const TCVNInfo& info) { return StatusHint(info); });
    FileListView->setModel(FileListModel);
    // Every row is one line (names show their control characters escaped), so the view need not
    // ask each row its height: with a long list that asking would cost more than the rows.
    FileListView->setUniformRowHeights(true);
    // The header paints no selection (its sections are not clickable), yet it asks whether each
    // column is selected whenever the selection changes, which looks at every row of a selection
    // of all of them: it gets a selection of its own, always empty.
    FileListView->header()->setSelectionModel(
        new QItemSelectionModel(FileListModel, FileListView->header()));

    // The header fits the stretched "Filename" column whenever the rows or the view's width
    // change, so nothing needs to nudge it.
    QHeaderView* header = FileListView->header();
    // Every column is fixed and then Filename stretches: the other widths come from the numbers
    // below and FitDigestColumn, and the names take what is left.
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionResizeMode(TFileListModel::FileNameColumn, QHeaderView::Stretch);
    // The row caption column is kept 1 pixel wide; FormCreate leaves its caption empty.
    header->resizeSection(TFileListModel::RowCaptionColumn, 1);
    header->resizeSection(TFileListModel::NumberColumn, 40);
    header->resizeSection(TFileListModel::StatusColumn, StatusColumnWidth);
    FileListView->setItemDelegate(new TFileListDelegate(TFileListModel::DigestColumn, this));
    // Right-clicking the rows opens FileListMenu at the click (FileListViewContextPopup);
    // right-clicking the header opens the columns menu at the click point.
    FileListView->setContextMenuPolicy(Qt::CustomContextMenu);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        AlgorithmColumnsMenu->popup(FileListView->header()->mapToGlobal(position));
    });

    // The selection stays as visible as with the focus when the list loses it.
    QPalette palette = FileListView->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    FileListView->setPalette(palette);
}

// Builds the list's context menu; each entry is also added to its scope as an action, so its keys
// work while the menu is closed.
void TCVNMainForm::SetUpFileListMenu() {
    FileListMenu = new QMenu(this);
    // The helper makes one entry: it names, keys and scopes the action, adds it to its scope and
    // the menu, and connects it to its handler.
    const auto entry = [this](const char* name, const QString& text,
                              const QList<QKeySequence>& keys, QWidget* scope,
                              void (TCVNMainForm::*handler)()) {
        auto* item = new QAction(text, this);
        item->setObjectName(QLatin1String(name));
        item->setShortcuts(keys);
        // Entries scoped to the window work anywhere in it (Add, Add folder, Verify, Save);
        // entries scoped to the list view fire only while the view has the focus, so Ctrl+C or
        // Delete in a text box keep their text meaning.
        item->setShortcutContext(scope == this ? Qt::WindowShortcut : Qt::WidgetShortcut);
        scope->addAction(item);
        FileListMenu->addAction(item);
        // The object name also serves FormCreate, which translates every entry whose name ends in
        // 'Item' under the key '<name>.Caption'.
        connect(item, &QAction::triggered, this, handler);
        return item;
    };
    AddItem = entry("AddItem", QStringLiteral("&Add files..."),
                    {QKeySequence(Qt::Key_Insert), QKeySequence(Qt::CTRL | Qt::Key_O)}, this,
                    &TCVNMainForm::AddButtonClick);
    AddFolderItem = entry("AddFolderItem", QStringLiteral("Add fo&lder..."),
                          {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)}, this,
                          &TCVNMainForm::AddFolderItemClick);
    VerifyItem = entry("VerifyItem", QStringLiteral("&Verify checksum file..."),
                       {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)}, this,
                       &TCVNMainForm::VerifyItemClick);
    FileListMenu->addSeparator();
    CopySumLinesItem =
        entry("CopySumLinesItem", QStringLiteral("&Copy as checksum lines"), {QKeySequence::Copy},
              FileListView, &TCVNMainForm::CopySumLinesItemClick);
    CopyDigestsItem = entry("CopyDigestsItem", QStringLiteral("Copy &digests"),
                            {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)}, FileListView,
                            &TCVNMainForm::CopyDigestsItemClick);
    OpenFolderItem = entry("OpenFolderItem", QStringLiteral("Open containing &folder"),
                           {QKeySequence(Qt::CTRL | Qt::Key_E)}, FileListView,
                           &TCVNMainForm::OpenFolderItemClick);
    SaveChecksumsItem =
        entry("SaveChecksumsItem", QStringLiteral("&Save checksums..."),
              {QKeySequence(Qt::CTRL | Qt::Key_S)}, this, &TCVNMainForm::SaveChecksumsItemClick);
    // Also in the list header's context menu; here the keyboard reaches it.
    FileListMenu->addMenu(AlgorithmColumnsMenu);
    FileListMenu->addSeparator();
    HashAgainItem =
        entry("HashAgainItem", QStringLiteral("&Hash again"), {QKeySequence(Qt::Key_F5)},
              FileListView, &TCVNMainForm::HashAgainItemClick);
    RemoveItem = entry("RemoveItem", QStringLiteral("&Remove"), {QKeySequence::Delete},
                       FileListView, &TCVNMainForm::DeleteButtonClick);
    FileListMenu->addSeparator();
    // StopAction is added as it is, without the helper: its shortcut was set in the constructor
    // and ShowStopped gives it its text.
    FileListMenu->addAction(StopAction);
}

// The list's wanted width is 1 + 40 + 100 pixels of caption, number and status columns, one
// SHA-256 digest column, 200 pixels of names, a scroll bar and the frame; the window grows by
// whatever the view lacks of that, and the same for FirstRows rows of height.
QSize TCVNMainForm::FirstSize() const {
    // The list grows to a whole SHA-256 digest beside 200 pixels of names, and FirstRows rows;
    // the window grows with it, everything else keeping its size.
    constexpr int FirstRows = 10;
    const QStyle* style = FileListView->style();
    const int scrollBar = style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FileListView);
    const int frame = 2 * FileListView->frameWidth();
    const int listWidth = 1 + 40 + StatusColumnWidth + DigestColumnWidth(TAlgorithm::SHA256) + 200 +
                          scrollBar + frame;
    // A row is taken as the font's height plus 6 pixels of cell padding.
    const int rowHeight = FileListView->fontMetrics().height() + 6;
    const int listHeight =
        FileListView->header()->sizeHint().height() + FirstRows * rowHeight + frame;
    // Only growth: where the view is already as large as wanted, the window keeps its size in that
    // direction.
    const QSize grown(width() + std::max(0, listWidth - FileListView->width()),
                      height() + std::max(0, listHeight - FileListView->height()));
    // Bounded to the screen first and then expanded to the minimum, so on a screen smaller than
    // the minimum the minimum wins.
    return grown.boundedTo(screen()->availableGeometry().size()).expandedTo(minimumSize());
}

// Builds the menu-only actions, the menu bar and its four menus, which share the list menu's
// actions, then makes room for the bar above the controls.
void TCVNMainForm::SetUpMainMenu() {
    const auto item = [this](const char* name, const QString& text, const QKeySequence& key,
                             void (TCVNMainForm::*handler)()) {
        auto* action = new QAction(text, this);
        action->setObjectName(QLatin1String(name));
        // Only entries with a key become actions of the window, so the key works while the menus
        // are closed; Clear list and About have none.
        if (!key.isEmpty()) {
            action->setShortcut(key);
            addAction(action);
        }
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    ExitItem = item("ExitItem", QStringLiteral("E&xit"), QKeySequence(Qt::CTRL | Qt::Key_Q),
                    &TCVNMainForm::ExitButtonClick);
    ClearListItem =
        item("ClearListItem", QStringLiteral("C&lear list"), {}, &TCVNMainForm::CleanUpButtonClick);
    HelpItem = item("HelpItem", QStringLiteral("&Help"), QKeySequence(Qt::Key_F1),
                    &TCVNMainForm::HelpItemClick);
    AboutItem = item("AboutItem", QStringLiteral("&About..."), {}, &TCVNMainForm::AboutButtonClick);

    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    MainMenu->setNativeMenuBar(false); // one look, and the controls below it, on every system
    // The menus' letters are none of the controls' (the File page keeps Alt+F).
    FileMenu = MainMenu->addMenu(QStringLiteral("F&ile"));
    FileMenu->setObjectName(QStringLiteral("FileMenu"));
    FileMenu->addActions({AddItem, AddFolderItem});
    FileMenu->addSeparator();
    FileMenu->addActions({VerifyItem, SaveChecksumsItem});
    FileMenu->addSeparator();
    FileMenu->addAction(ExitItem);
    EditMenu = MainMenu->addMenu(QStringLiteral("&Edit"));
    EditMenu->setObjectName(QStringLiteral("EditMenu"));
    EditMenu->addActions({CopySumLinesItem, CopyDigestsItem});
    EditMenu->addSeparator();
    EditMenu->addActions({RemoveItem, ClearListItem});
    EditMenu->addSeparator();
    EditMenu->addAction(OpenFolderItem);
    ViewMenu = MainMenu->addMenu(QStringLiteral("&View"));
    ViewMenu->setObjectName(QStringLiteral("ViewMenu"));
    ViewMenu->addMenu(AlgorithmColumnsMenu);
    ViewMenu->addSeparator();
    ViewMenu->addActions({HashAgainItem, StopAction});
    HelpMenu = MainMenu->addMenu(QStringLiteral("&Help"));
    HelpMenu->setObjectName(QStringLiteral("HelpMenu"));
    HelpMenu->addActions({HelpItem, AboutItem});

    // The window grows by the bar's height, everything below it keeping its place.
    const int barHeight = MainMenu->sizeHint().height();
    MainMenu->setGeometry(0, 0, width(), barHeight);
    // Controls outside the page control move down by the bar's height; the pages' own controls
    // move with PageControl.
    for (QWidget* control : std::initializer_list<QWidget*>{ExitButton, AboutButton, PageControl,
                                                            AlgorithmGroup, CaseGroup})
        control->move(control->x(), control->y() + barHeight);
    resize(width(), height() + barHeight);
    // The minimum height includes the bar; FormResize reads minimumHeight() and so includes it
    // too.
    setMinimumSize(MinimumClientWidth, MinimumClientHeight + barHeight);
}

// The help window is made once and kept; later uses only show, raise and activate it, so the page
// it was given is set only at creation.
void TCVNMainForm::HelpItemClick() {
    if (FHelpWindow == nullptr) {
        FHelpWindow = new TCVNHelpForm(this);
        // The page's name goes through Translate as well, so a translation can name a page of its
        // own.
        FHelpWindow->ShowPage(Translate(QStringLiteral("HelpPage"), QStringLiteral("help.html")));
    }
    FHelpWindow->show();
    FHelpWindow->raise();
    FHelpWindow->activateWindow();
}

// Wires the widgets, the list and its model to the window's handlers; it runs once, from the
// constructor.
void TCVNMainForm::ConnectHandlers() {
    // The window filters its pages' events to place their controls when they are resized; see
    // eventFilter.
    FileTabSheet->installEventFilter(this);
    TextTabSheet->installEventFilter(this);

    // A radio group's click comes for every new choice, made by the user or by the program.
    const auto onChoice = [this](TRadioGroup* group, void (TCVNMainForm::*handler)()) {
        // idToggled comes for the button losing the check and for the one gaining it; only the
        // gaining one calls the handler, so each new choice calls it once.
        connect(group->Buttons, &QButtonGroup::idToggled, this, [this, handler](int, bool checked) {
            if (checked)
                (this->*handler)();
        });
    };
    onChoice(AlgorithmItems, &TCVNMainForm::AlgorithmGroupClick);
    // A button chosen clears the list; an entry chosen clears the buttons.
    connect(AlgorithmItems->Buttons, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        // A radio button chosen puts the More box back to its placeholder, so the box does not
        // still show an algorithm that is no longer chosen.
        if (checked)
            MoreAlgorithmsBox->setCurrentIndex(0);
    });
    // activated comes only from the user, not from setCurrentIndex, so this does not go round with
    // the toggle handler above; the placeholder at index 0 is ignored.
    connect(MoreAlgorithmsBox, &QComboBox::activated, this, [this](int index) {
        if (index <= 0)
            return;
        // The radio choice is cleared first, so that ChosenWindowItem, which prefers a checked
        // radio button, reads the More box.
        AlgorithmItems->ClearChoice();
        AlgorithmGroupClick();
    });
    connect(AlgorithmColumnsMenu, &TAlgorithmColumnsMenu::TickedChanged, this,
            &TCVNMainForm::ShowAlgorithmColumns);
    // The hint's links carry a window item number as their href (UseLink), which is chosen here as
    // the saved item is at start.
    connect(FileAlgorithmHint, &QLabel::linkActivated, this,
            [this](const QString& item) { ChooseWindowItem(item.toInt()); });
    onChoice(CaseItems, &TCVNMainForm::CaseGroupClick);
    onChoice(EncodingItems, &TCVNMainForm::EncodingGroupClick);

    connect(TextEdit, &QLineEdit::textChanged, this, &TCVNMainForm::TextEditChange);
    connect(TextComparisonEdit, &QLineEdit::textChanged, this,
            &TCVNMainForm::TextComparisonEditChange);
    connect(FileComparisonEdit, &QLineEdit::textChanged, this,
            &TCVNMainForm::FileComparisonEditChange);
    connect(ExitButton, &QPushButton::clicked, this, &TCVNMainForm::ExitButtonClick);
    connect(AboutButton, &QPushButton::clicked, this, &TCVNMainForm::AboutButtonClick);
    connect(AddButton, &QToolButton::clicked, this, &TCVNMainForm::AddButtonClick);
    connect(DeleteButton, &QToolButton::clicked, this, &TCVNMainForm::DeleteButtonClick);
    connect(CleanUpButton, &QToolButton::clicked, this, &TCVNMainForm::CleanUpButtonClick);
    connect(StopButton, &QToolButton::clicked, this, &TCVNMainForm::StopButtonClick);
    connect(StopAction, &QAction::triggered, this, &TCVNMainForm::StopButtonClick);

    connect(FileListView, &QWidget::customContextMenuRequested, this,
            &TCVNMainForm::FileListViewContextPopup);
    // A new current row refills the result box even when the selection itself stays the same.
    connect(FileListView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TCVNMainForm::ShowCurrentDigest);
    // A digest arriving for the current row shows at once.
    connect(FileListModel, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                const int row = FileListView->currentIndex().row();
                // Only a change that covers the current row and reaches the digest column or
                // beyond can change the shown digest; others leave the box as it is.
                if (row >= topLeft.row() && row <= bottomRight.row() &&
                    bottomRight.column() >= TFileListModel::DigestColumn)
                    ShowCurrentDigest();
            });
    // The list's signals drive the window: added rows are selected, list changes update buttons
    // and summary, progress widens the Status column, and reports of folders, sum files,
    // signatures and saves get their notes and dialogs.
    connect(FileList, &TFileList::RowsAdded, this, &TCVNMainForm::SelectAddedRows);
    connect(FileList, &TFileList::ListChanged, this, &TCVNMainForm::FileListChange);
    connect(FileList, &TFileList::StoppedChanged, this, &TCVNMainForm::ShowStopped);
    connect(FileList, &TFileList::ProgressShown, this, &TCVNMainForm::WidenStatusColumn);
    connect(FileList, &TFileList::FolderWalked, this, &TCVNMainForm::ShowFolderNote);
    connect(FileList, &TFileList::SumFileRead, this, &TCVNMainForm::ShowSumFileNote);
    connect(FileList, &TFileList::SignaturesChanged, this, &TCVNMainForm::UpdateVerifySignature);
    connect(FileList, &TFileList::SaveWaiting, this, &TCVNMainForm::ShowSaveWaiting);
    connect(FileList, &TFileList::SaveEnded, this, &TCVNMainForm::SaveEnded);
    connect(FileList, &TFileList::SaveFailedRows, this, &TCVNMainForm::SaveFailedRows);
    // The whole digest, when the box is too narrow for it.
    connect(FileResultEdit, &QLineEdit::textChanged, FileResultEdit, &QWidget::setToolTip);

    // The rows whose selection changed count as reported one by one, the deselected ones first.
    // Each report fills the result box anew and the rest depends on the selection alone, so
    // only the last one of a change is made: a selection of many rows costs as much as one.
    connect(FileListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                // FileListViewSelectItem ignores its arguments and shows the current row's digest,
                // so the row passed here only needs to be one that changed.
                if (!selected.isEmpty())
                    FileListViewSelectItem(FileListView, selected.last().bottom(), true);
                else if (!deselected.isEmpty())
                    FileListViewSelectItem(FileListView, deselected.last().bottom(), false);
            });
}

// Replaces each visible text by Translate of a key and the text it had, names controls for screen
// readers, and sets the first state of the Stop button and other buttons.
void TCVNMainForm::FormCreate() {
    ShowLabelsAsPlainText({FileAlgorithmHint});
    const auto caption = [this](auto* control, const char* key) {
        control->setText(Translate(QLatin1String(key), control->text()));
    };
    const auto hint = [this](QWidget* control, const char* key) {
        control->setToolTip(Translate(QLatin1String(key), control->toolTip()));
    };
    // Keys count items from 1: item 0 of the algorithm group is looked up as
    // 'AlgorithmGroup.Item#1'.
    const auto items = [this](const TRadioGroup* group, const char* format) {
        for (int i = 0; i < group->Count(); ++i)
            group->Item(i)->setText(
                Translate(QString::asprintf(format, i + 1), group->Item(i)->text()));
    };
    const auto title = [this](QGroupBox* group, const char* key) {
        group->setTitle(Translate(QLatin1String(key), group->title()));
    };

    caption(AboutButton, "AboutButton.Caption");
    caption(ExitButton, "ExitButton.Caption");
    // Pages are translated the same way: the first page under 'Page#1.Caption'.
    for (int i = 0; i < PageControl->count(); ++i)
        PageControl->setTabText(
            i, Translate(QString::asprintf("Page#%d.Caption", i + 1), PageControl->tabText(i)));
    title(AlgorithmGroup, "AlgorithmGroup.Caption");
    items(AlgorithmItems, "AlgorithmGroup.Item#%d");
    MoreAlgorithmsBox->setItemText(
        0, Translate(QStringLiteral("MoreAlgorithms"), QStringLiteral("More...")));
    MoreAlgorithmsBox->setAccessibleName(
        Translate(QStringLiteral("MoreAlgorithmsName"), QStringLiteral("More algorithms")));
    // The tooltip repeats the accessible name, as the box itself shows only its placeholder text.
    MoreAlgorithmsBox->setToolTip(MoreAlgorithmsBox->accessibleName());
    AlgorithmColumnsMenu->setTitle(
        Translate(QStringLiteral("AlgorithmColumnsMenu"), QStringLiteral("Hash c&olumns")));
    title(CaseGroup, "CaseGroup.Caption");
    items(CaseItems, "CaseGroup.Item#%d");
    hint(AddButton, "AddButton.Hint");
    hint(DeleteButton, "DeleteButton.Hint");
    hint(CleanUpButton, "CleanUpButton.Hint");
    caption(FileComparisonLabel, "FileComparisonLabel.Caption");
    caption(FileLabel, "FileLabel.Caption");
    // Column 0 is the hidden one and keeps its empty caption.
    for (int column = 1; column < FileListModel->columnCount(); ++column)
        FileListModel->setHeaderData(
            column, Qt::Horizontal,
            Translate(QString::asprintf("FileListView.Column#%d", column),
                      FileListModel->headerData(column, Qt::Horizontal).toString()));
    caption(FileResultLabel, "FileResultLabel.Caption");
    title(EncodingGroup, "EncodingGroup.Caption");
    items(EncodingItems, "EncodingGroup.Item#%d");
    caption(TextComparisonLabel, "TextComparisonLabel.Caption");
    caption(TextLabel, "TextLabel.Caption");
    caption(TextResultLabel, "TextResultLabel.Caption");
    // The menus' own entries; Stop/Resume takes the texts of the Stop button.
    QList<QAction*> entries = FileListMenu->actions();
    entries << ExitItem << ClearListItem << HelpItem << AboutItem;
    // Only actions whose object name ends in 'Item' are translated this way; StopAction has no
    // such name and keeps the texts ShowStopped gives it.
    for (QAction* item : entries)
        if (item->objectName().endsWith(QLatin1String("Item")))
            caption(item, qPrintable(item->objectName() + QStringLiteral(".Caption")));
    for (QMenu* menu : {FileMenu, EditMenu, ViewMenu, HelpMenu})
        menu->setTitle(Translate(menu->objectName() + QStringLiteral(".Caption"), menu->title()));

    // The picture buttons have no text, so their tooltips, translated by hint() above, become
    // their accessible names; that order is needed.
    for (QWidget* button : {AddButton, DeleteButton, CleanUpButton})
        button->setAccessibleName(button->toolTip());
    // Dialog titles come from the already translated menu texts without '&' and '...'; e.g. 'Add
    // fo&lder...' gives 'Add folder'.
    FolderDialog->setWindowTitle(
        QString(AddFolderItem->text()).remove(QLatin1Char('&')).remove(QStringLiteral("...")));
    VerifyDialog->setWindowTitle(
        QString(VerifyItem->text()).remove(QLatin1Char('&')).remove(QStringLiteral("...")));
    const std::pair<QWidget*, QLabel*> labelled[] = {{FileListView, FileLabel},
                                                     {FileResultEdit, FileResultLabel},
                                                     {FileComparisonEdit, FileComparisonLabel},
                                                     {TextEdit, TextLabel},
                                                     {TextResultEdit, TextResultLabel},
                                                     {TextComparisonEdit, TextComparisonLabel}};
    // Each control is named after its label, without the mnemonic marker, for screen readers.
    for (const auto& [control, label] : labelled)
        control->setAccessibleName(LabelName(label));
    // Gives the Stop button and StopAction their first icon, tooltip and text, and their first
    // enabled state.
    ShowStopped(false);

    UpdateButtons();
    // Drops are accepted on the whole window; dragEnterEvent then takes only drags that carry
    // URLs.
    setAcceptDrops(true);
}

// ReadWindowSettings gives a default for any missing or out-of-range value, so the item indices
// used below are within their groups.
void TCVNMainForm::RestoreSettings() {
    const QSettings settings;
    const TWindowSettings values = ReadWindowSettings(settings);
    // The ticked columns are set before the algorithm is chosen, since choosing runs
    // AlgorithmGroupClick, which reads them to show the columns.
    AlgorithmColumnsMenu->SetTicked(values.Columns);
    ChooseWindowItem(values.Algorithm);
    // Checking a button other than the checked one runs CaseGroupClick or EncodingGroupClick
    // through the toggles, as a user's choice would.
    CaseItems->Item(values.Case)->setChecked(true);
    EncodingItems->Item(values.Encoding)->setChecked(true);
    PageControl->setCurrentIndex(values.Page);
    // A saved folder that is no longer a folder is dropped, leaving the Add dialog its own
    // starting folder.
    if (!values.AddFolder.isEmpty() && QFileInfo(values.AddFolder).isDir()) {
        FAddFolder = values.AddFolder;
        OpenDialog->setDirectory(FAddFolder);
    }
    // The saved place is fitted to the screens as they are now by PlacedGeometry, which centres it
    // on the primary screen when its top strip lies on none of them.
    if (values.Geometry) {
        QList<QRect> screens;
        for (const QScreen* each : QGuiApplication::screens())
            screens << each->availableGeometry();
        setGeometry(PlacedGeometry(*values.Geometry, minimumSize(), screens,
                                   QGuiApplication::primaryScreen()->availableGeometry()));
    }
    // The maximized state comes after the normal geometry, so leaving it returns the window to the
    // saved place.
    if (values.Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

// Collects the window's state into TWindowSettings and writes it through WriteWindowSettings.
void TCVNMainForm::SaveSettings() {
    TWindowSettings values;
    values.Algorithm = ChosenWindowItem();
    values.Columns = AlgorithmColumnsMenu->Ticked();
    values.Case = CaseItems->ItemIndex();
    values.Encoding = EncodingItems->ItemIndex();
    values.Page = PageControl->currentIndex();
    // While maximized or full screen, the normal geometry is saved, so the next start gets the
    // size the user gave it and Maximized restores the state.
    const QRect shown = isMaximized() || isFullScreen() ? normalGeometry() : geometry();
    // An invalid rectangle leaves Geometry empty, and the next start keeps the centred first size.
    if (shown.isValid())
        values.Geometry = shown;
    values.Maximized = isMaximized();
    values.AddFolder = FAddFolder;
    QSettings settings;
    WriteWindowSettings(settings, values);
}

// Settings are saved first, while the controls still hold the choices, and the list is closed
// after.
void TCVNMainForm::FormDestroy() {
    SaveSettings();
    FileList->Close();
}

// The text's UTF-16 code units are viewed in place; the view is valid as long as the local copy
// text lives, which covers every use below.
void TCVNMainForm::HashText() {
    const QString text = TextEdit->text();
    const std::u16string_view wide(reinterpret_cast<const char16_t*>(text.utf16()),
                                   static_cast<std::size_t>(text.size()));
    // The hint is updated before the empty check, so clearing the box updates it as well.
    ShowTextHint(wide);
    if (text.isEmpty()) {
        TextResultEdit->clear();
    } else {
        // The text is encoded by the chosen encoding item and the digest taken of those bytes, so
        // the same text gives different digests under different encodings.
        const std::string bytes = EncodeText(wide, EncodingItems->ItemIndex());
        QString digest =
            QString::fromStdString(DigestOfBuffer(ChosenAlgorithm(), bytes.data(), bytes.size()));
        // Case item 1 lowers the digest; item 0 keeps it as DigestOfBuffer returned it.
        if (CaseItems->ItemIndex() == 1)
            digest = AsciiLowerCase(digest);
        TextResultEdit->setText(digest);
    }
    // The comparison always follows, after a clear too, so the verdict picture matches the new
    // result.
    UpdateTextComparison();
}

// Lists the characters the chosen encoding cannot represent in a hint beside the result, or hides
// the hint when there are none.
void TCVNMainForm::ShowTextHint(std::u16string_view text) {
    const int encoding = EncodingItems->ItemIndex();
    const std::vector<char32_t> lost = UnrepresentableCharacters(text, encoding);
    if (lost.empty()) {
        TextHintLabel->hide();
        return;
    }
    QStringList shown;
    for (const char32_t c : lost) {
        // A surrogate code point is listed by its code alone, as it is no character to show;
        // others show the character and then its code, e.g. 'é (U+00E9)'.
        const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
        shown << (surrogate ? QString() : QString::fromUcs4(&c, 1) + QLatin1Char(' ')) +
                     QStringLiteral("(U+%1)").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    }
    const QString hint = Translate(QStringLiteral("TextHintLabel.Caption"),
                                   QStringLiteral("Code page %1 cannot represent:"))
                             .arg(CodePageOfEncoding(encoding)) +
                         QLatin1Char(' ') + shown.join(QStringLiteral(", "));
    // The whole hint goes to the tooltip and accessible name first, because ElideTextHint reads
    // the tooltip to cut the shown text.
    TextHintLabel->setToolTip(hint);
    TextHintLabel->setAccessibleName(hint);
    ElideTextHint();
    TextHintLabel->show();
}

// Reads the full hint back from the tooltip, so a resize can cut it again without working the hint
// out anew.
void TCVNMainForm::ElideTextHint() {
    // Cut to the room beside the result; the whole hint is in the tooltip.
    TextHintLabel->setText(TextHintLabel->fontMetrics().elidedText(
        TextHintLabel->toolTip(), Qt::ElideRight, TextHintLabel->width()));
}

// Decides the hint beside the comparison label: hidden when the pasted value is the current
// result; otherwise other algorithms of the value's length are tried on the current row
// (ShowSameLengthHint); else a tagged line's algorithm is named with a link to choose it.
void TCVNMainForm::ShowFileAlgorithmHint() {
    const std::optional<TPastedDigest> pasted =
        PastedDigest(FileComparisonEdit->text().toStdString());
    // A tagged line names its algorithm; a bare value may be any of its length's.
    const bool bare =
        pasted && QString::fromStdString(pasted->Digest) == FileComparisonEdit->text().trimmed();
    // The algorithm named by a tagged line, or null for a bare value or an unknown tag.
    const TAlgorithmInfo* pastedRow =
        pasted && pasted->Algorithm ? &InfoOf(*pasted->Algorithm) : nullptr;
    // A tagged value of another length than its algorithm's default (BLAKE2b-256) is tried at
    // its length as a bare one is, since no choice shows that length.
    const bool sized = pastedRow != nullptr && pastedRow->MaxBits != 0 &&
                       pasted->Digest.size() != DigestTextLength(pastedRow->Id);
    // The chosen algorithm's own digest needs no hint, whatever its length's default.
    if ((bare || sized) && !FileResultEdit->text().isEmpty() &&
        SameTextAscii(QString::fromStdString(pasted->Digest), FileResultEdit->text())) {
        // The pasted value is the digest the result box shows, so there is nothing to hint.
        FileAlgorithmHint->hide();
        return;
    }
    // ShowSameLengthHint shows its own hint and returns true only when it found a match; otherwise
    // the tag's algorithm is considered below.
    if ((bare || sized) && ShowSameLengthHint(pasted->Digest))
        return;
    // An algorithm the window does not offer gets no hint.
    if (pastedRow == nullptr || !pastedRow->WindowItem ||
        (pastedRow->Id == ChosenAlgorithm() && !sized)) {
        FileAlgorithmHint->hide();
        return;
    }
    // A sized value is named with its length in bits, 4 per hex digit: a 64-digit value adds
    // '-256' to the title.
    const QString name =
        TitleAtLength(*pastedRow, sized ? static_cast<int>(pasted->Digest.size() * 4) : 0);
    const QString text =
        Translate(QStringLiteral("PastedAlgorithmHint"), QStringLiteral("This is a %1 value"))
            .arg(name);
    // A sized value gets no link, since no window item shows that length; its tooltip adds the
    // note on which lengths the list shows.
    if (sized) {
        // Translated text is HTML-escaped before it goes into the rich-text label.
        FileAlgorithmHint->setText(text.toHtmlEscaped());
        FileAlgorithmHint->setToolTip(text + QLatin1Char('\n') + SizedMatchNote());
    } else {
        FileAlgorithmHint->setText(text.toHtmlEscaped() + QStringLiteral(": ") +
                                   UseLink(*pastedRow, name));
        FileAlgorithmHint->setToolTip(text);
    }
    FileAlgorithmHint->setAccessibleName(text);
    PlaceFileAlgorithmHint();
}

// With bits 0 the title stands alone; with bits 256 it becomes the title followed by '-256'.
QString TCVNMainForm::TitleAtLength(const TAlgorithmInfo& algorithm, int bits) {
    return QString::fromUtf8(algorithm.Title) +
           (bits != 0 ? QStringLiteral("-%1").arg(bits) : QString());
}

// The href is the window item number, which the linkActivated handler passes to ChooseWindowItem;
// both callers pass only algorithms that have a window item.
QString TCVNMainForm::UseLink(const TAlgorithmInfo& algorithm, const QString& title) const {
    return QStringLiteral("<a href=\"%1\">%2</a>")
        .arg(*algorithm.WindowItem)
        .arg(Translate(QStringLiteral("PastedAlgorithmUse"), QStringLiteral("use %1"))
                 .arg(title)
                 .toHtmlEscaped());
}

// Added to tooltips where a match was found at a length the list's columns do not show.
QString TCVNMainForm::SizedMatchNote() const {
    return Translate(QStringLiteral("SizedMatchNote"),
                     QStringLiteral("The list shows each algorithm at its default length, or at "
                                    "the length of the checksum line it verifies"));
}

// Returns true when it showed a hint. It needs a current row whose file is there and whose chosen
// digest differs from the value; then each offered algorithm that takes the value's bit length is
// compared against that row, and the matches are named, with links for those the list can show.
bool TCVNMainForm::ShowSameLengthHint(const std::string& pasted) {
    const QModelIndex current = FileListView->currentIndex();
    if (!current.isValid())
        return false;
    const int row = current.row();
    const TCVNInfo& info = FileList->Info(row);
    const QString value = QString::fromStdString(pasted);
    const TAlgorithm chosen = ChosenAlgorithm();
    // A missing file has no digest to compare, and a value equal to the chosen digest needs no
    // other algorithm.
    if (info.FileMissing || SameTextAscii(value, info.Digests[chosen]))
        return false;
    // A match the list can show gets the switch to it; one of another length than the row's
    // digests of its algorithm (BLAKE2b-256 where the list shows BLAKE2b at 512 bits) is named
    // alone, as no choice shows it.
    struct TMatch {
        const TAlgorithmInfo* Row;
        int Bits;       // 0: the default length
        bool OwnLength; // that of the row's digests of it, which the list shows
    };
    // Only at the lengths of the algorithms' digests, so that typing a value does not read the
    // file at every length on the way.
    const auto lengthOfSome = [&](const TAlgorithmInfo& each) {
        // An algorithm counts only when it is offered in the window and its default digest text is
        // as long as the value.
        return each.WindowItem && DigestTextLength(each.Id) == pasted.size();
    };
    // Nothing is tried unless some offered algorithm's digests are as long as the value; e.g. a
    // 40-digit value goes on only when one has 40-digit digests.
    if (std::none_of(Algorithms().begin(), Algorithms().end(), lengthOfSome))
        return false;
    std::vector<TMatch> matches;
    // 4 bits per hex digit: a 64-character value is 256 bits.
    const int pastedBits = static_cast<int>(pasted.size() * 4);
    for (const TAlgorithmInfo& each : Algorithms()) {
        if (!each.WindowItem || !TakesBits(each, pastedBits))
            continue;
        // ownLength: the row's digest of this algorithm has the value's length, so the list shows
        // it; the chosen algorithm at that length was already compared above.
        const bool ownLength = BitsOrDefault(each.Id, info.BitsOf(each.Id)) == pastedBits;
        if (ownLength && each.Id == chosen)
            continue;
        QString digest;
        if (!ownLength)
            // Worked out for this row alone; the hint follows once it is known.
            digest = FileList->SizedDigest(row, each.Id, pastedBits);
        else if ((digest = info.Digests[each.Id]).isEmpty())
            FileList->WantFor(row, each.Id);
        // An own-length digest not known yet was asked for with WantFor and gives no match now;
        // when it arrives, the model's dataChanged for the current row runs ShowCurrentDigest,
        // which comes back here.
        if (!digest.isEmpty() && SameTextAscii(value, digest))
            matches.push_back({&each, pastedBits == each.DigestBits ? 0 : pastedBits, ownLength});
    }
    if (matches.empty())
        return false;
    QStringList titles;
    QStringList links;
    // Every match is named; only own-length matches also get a link that chooses them.
    for (const TMatch& match : matches) {
        const QString title = TitleAtLength(*match.Row, match.Bits);
        titles << title;
        if (match.OwnLength)
            links << UseLink(*match.Row, title);
    }
    // Our CRC32 and everyone else's are told apart in so many words.
    const QString text =
        matches.size() == 1 && matches.front().Row->Id == TAlgorithm::CRC32ISO
            ? Translate(QStringLiteral("StandardCRCHint"),
                        QStringLiteral("Matches the standard CRC-32 (other tools' CRC32), not "
                                       "this program's CRC32"))
            : Translate(QStringLiteral("SameLengthHint"), QStringLiteral("Matches this file's %1"))
                  .arg(titles.join(QStringLiteral(", ")));
    // The links follow the text after ': ', joined by ' · '.
    FileAlgorithmHint->setText(
        text.toHtmlEscaped() +
        (links.isEmpty() ? QString() : QStringLiteral(": ") + links.join(QStringLiteral(" · "))));
    // The note on lengths joins the tooltip only when some match got no link.
    FileAlgorithmHint->setToolTip(links.size() == static_cast<qsizetype>(matches.size())
                                      ? text
                                      : text + QLatin1Char('\n') + SizedMatchNote());
    FileAlgorithmHint->setAccessibleName(text);
    PlaceFileAlgorithmHint();
    return true;
}

// From 8 pixels right of the comparison label to 8 pixels left of the picture, on the label's
// line; it also shows the hint, so callers set its text first.
void TCVNMainForm::PlaceFileAlgorithmHint() {
    const int left = FileComparisonLabel->x() + FileComparisonLabel->width() + 8;
    FileAlgorithmHint->setGeometry(left, FileComparisonLabel->y(), FileImage->x() - 8 - left,
                                   FileComparisonLabel->height());
    FileAlgorithmHint->show();
}

void TCVNMainForm::UpdateFileComparison() {
    ShowFileAlgorithmHint();
    // No verdict while there is no digest to compare: the file may still be read.
    if (FileResultEdit->text().isEmpty()) {
        FileImage->hide();
        return;
    }
    // ShowMatch takes the translated words for the picture's accessible name.
    ShowMatch(FileImage, FileComparisonEdit, FileResultEdit, Verdicts());
}

// The order counts: ShowMatch takes index 0 for a match and 1 for a mismatch.
QStringList TCVNMainForm::Verdicts() const {
    return {Translate(QStringLiteral("MatchText"), QStringLiteral("Match")),
            Translate(QStringLiteral("MismatchText"), QStringLiteral("No match"))};
}

void TCVNMainForm::UpdateTextComparison() {
    ShowMatch(TextImage, TextComparisonEdit, TextResultEdit, Verdicts());
}

// The algorithm of whichever control holds the choice, radio group or More box.
TAlgorithm TCVNMainForm::ChosenAlgorithm() const {
    return AlgorithmOfWindowItem(ChosenWindowItem())->Id;
}

// A checked radio button wins; with none checked, the More box's current data, which is -1 on its
// placeholder.
int TCVNMainForm::ChosenWindowItem() const {
    if (AlgorithmItems->ItemIndex() >= 0)
        return AlgorithmItems->ItemIndex();
    return MoreAlgorithmsBox->currentData().toInt();
}

// Items below the radio count are radio buttons, and click() runs the toggle handlers as a user's
// click would; other items are looked up by data in the More box, and an item not there (findData
// gives -1) or the placeholder leaves the choice as it was.
void TCVNMainForm::ChooseWindowItem(int item) {
    if (item < AlgorithmItems->Count()) {
        AlgorithmItems->Item(item)->click();
        return;
    }
    const int entry = MoreAlgorithmsBox->findData(item);
    if (entry <= 0)
        return;
    // setCurrentIndex does not emit activated, so the choice is applied here by hand, as the
    // activated handler does.
    MoreAlgorithmsBox->setCurrentIndex(entry);
    AlgorithmItems->ClearChoice();
    AlgorithmGroupClick();
}

// The list, its columns and the result box follow the choice first, then the text digest, the Save
// item and the file hint.
void TCVNMainForm::AlgorithmGroupClick() {
    RequestAlgorithm();
    HashText();
    UpdateSaveItem();
    ShowFileAlgorithmHint();
}

void TCVNMainForm::CaseGroupClick() {
    // The model shows its digests in the new case and statuses are redrawn; the two result boxes
    // are recased in place, item 0 upper and item 1 lower, without hashing again.
    FileListModel->ShowDigests(ChosenAlgorithm(), CaseItems->ItemIndex() == 1);
    FileListModel->StatusesChanged();
    const auto recase = CaseItems->ItemIndex() == 0 ? AsciiUpperCase : AsciiLowerCase;
    FileResultEdit->setText(recase(FileResultEdit->text()));
    TextResultEdit->setText(recase(TextResultEdit->text()));
}

void TCVNMainForm::EncodingGroupClick() {
    HashText();
}

void TCVNMainForm::TextEditChange() {
    HashText();
}

void TCVNMainForm::TextComparisonEditChange() {
    UpdateTextComparison();
}

void TCVNMainForm::FileComparisonEditChange() {
    UpdateFileComparison();
}

void TCVNMainForm::ExitButtonClick() {
    close();
}

// The about form lives only for the modal call and is deleted when the function returns.
void TCVNMainForm::AboutButtonClick() {
    const auto about = std::make_unique<TCVNAboutForm>(this);
    about->ShowModal();
}

// Called by the button and by Esc; a disabled button means there is nothing to stop or resume, so
// Esc then does nothing.
void TCVNMainForm::StopButtonClick() {
    if (!StopButton->isEnabled())
        return;
    if (FileList->Stopped())
        FileList->Resume();
    else
        FileList->Stop();
}

// stopped true shows Resume and a play icon, false shows Stop and a stop icon; the tooltip adds
// the shortcut in the platform's notation, e.g. 'Stop (Esc)'.
void TCVNMainForm::ShowStopped(bool stopped) {
    const QString text =
        stopped ? Translate(QStringLiteral("StopButton.ResumeHint"), QStringLiteral("Resume"))
                : Translate(QStringLiteral("StopButton.Hint"), QStringLiteral("Stop"));
    const QString key = StopAction->shortcut().toString(QKeySequence::NativeText);
    StopButton->setIcon(
        style()->standardIcon(stopped ? QStyle::SP_MediaPlay : QStyle::SP_MediaStop));
    StopButton->setToolTip(QStringLiteral("%1 (%2)").arg(text, key));
    StopButton->setAccessibleName(text);
    StopAction->setText(text);
    UpdateStopButton();
}

// Stop is offered while a row still wants a digest (a failed row waiting to be tried again
// included), so that Esc in an idle window changes nothing; once stopped, it offers Resume.
void TCVNMainForm::UpdateStopButton() {
    // An empty list disables it even while stopped.
    StopButton->setEnabled(FileListModel->Count() > 0 &&
                           (FileList->Stopped() || FileList->HasWork()));
    StopAction->setEnabled(StopButton->isEnabled());
}

void TCVNMainForm::changeEvent(QEvent* event) {
    TCVNBaseForm::changeEvent(event);
    // The focus frame shows from the first activation, as after a Tab key, so that the user
    // sees where the keys go; styles draw it only once the keyboard has moved the focus.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !FFocusShown) {
        // Done once: FFocusShown keeps later activations from setting it again.
        FFocusShown = true;
        setAttribute(Qt::WA_KeyboardFocusChange);
        // The focus widget is redrawn so its frame appears at once.
        if (QWidget* focus = focusWidget())
            focus->update();
    }
}

void TCVNMainForm::resizeEvent(QResizeEvent* event) {
    TCVNBaseForm::resizeEvent(event);
    FormResize();
}

// Pages are laid out on their Resize events; the event then goes on to the base class and is not
// consumed.
bool TCVNMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (watched == FileTabSheet)
            FileTabSheetResize();
        else if (watched == TextTabSheet)
            TextTabSheetResize();
    }
    return TCVNBaseForm::eventFilter(watched, event);
}

// Sizes below the minimum are pushed back up. The right-hand column is placed from the
// bottom-right corner: About 16 pixels in from both edges, Exit 8 pixels above it, both groups at
// About's x; the page control fills the room left of them.
void TCVNMainForm::FormResize() {
    if (height() < minimumHeight())
        resize(width(), minimumHeight());
    if (width() < MinimumClientWidth)
        resize(MinimumClientWidth, height());
    MainMenu->resize(width(), MainMenu->height());
    AboutButton->move(width() - AboutButton->width() - 16, height() - AboutButton->height() - 16);
    ExitButton->move(AboutButton->x(), AboutButton->y() - ExitButton->height() - 8);
    AlgorithmGroup->move(AboutButton->x(), AlgorithmGroup->y());
    CaseGroup->move(AboutButton->x(), CaseGroup->y());
    // Width: About's x less 32; height: the window's less 32 and the menu bar's.
    PageControl->resize(AboutButton->x() - 32, height() - 32 - MainMenu->height());
}

// Laid out from the bottom up: the comparison box 16 pixels above the bottom, its label 24 above
// the box, the picture at the box's right end, the result box 16 above that label, its label 24
// above it, and the list takes the room down to 16 above the result label.
void TCVNMainForm::FileTabSheetResize() {
    const int w = FileTabSheet->width();
    const int h = FileTabSheet->height();
    FileComparisonEdit->setGeometry(FileComparisonEdit->x(), h - FileComparisonEdit->height() - 16,
                                    w - 32, FileComparisonEdit->height());
    FileComparisonLabel->move(FileComparisonLabel->x(), FileComparisonEdit->y() - 24);
    FileImage->move(FileComparisonEdit->x() + FileComparisonEdit->width() - FileImage->width(),
                    FileComparisonLabel->y());
    FileResultEdit->setGeometry(FileResultEdit->x(),
                                FileComparisonLabel->y() - FileResultEdit->height() - 16,
                                FileComparisonEdit->width(), FileResultEdit->height());
    FileResultLabel->move(FileResultLabel->x(), FileResultEdit->y() - 24);
    FileListView->resize(FileComparisonEdit->width(),
                         FileResultLabel->y() - FileListView->y() - 16);
    // After the list is resized, since FitDigestColumn reads the viewport's width.
    FitDigestColumn();
    // The three list buttons line up from right to left, ending at the list's right edge.
    CleanUpButton->move(FileListView->x() + FileListView->width() - CleanUpButton->width(),
                        CleanUpButton->y());
    DeleteButton->move(CleanUpButton->x() - DeleteButton->width(), DeleteButton->y());
    AddButton->move(DeleteButton->x() - AddButton->width(), AddButton->y());
    // Stop stands 10 pixels apart from the three list buttons.
    StopButton->move(AddButton->x() - StopButton->width() - 10, StopButton->y());
    // Just below the list, on the result label's line, up to the list's right edge.
    const int summaryLeft = FileResultLabel->x() + FileResultLabel->width() + 8;
    // Right-aligned on the result label's line, never of negative width when the page is narrow.
    VerifySummaryLabel->setGeometry(
        summaryLeft, FileResultLabel->y() - 2,
        std::max(0, FileListView->x() + FileListView->width() - summaryLeft),
        FileResultLabel->height() + 4);
    ElideVerifySummary();
    // The hint is placed again, as its width depends on the picture's new position.
    ShowFileAlgorithmHint();
}

void TCVNMainForm::TextTabSheetResize() {
    // The text box keeps 16 pixels of margin each side, and the encoding group, result and
    // comparison boxes take its width.
    TextEdit->resize(TextTabSheet->width() - 32, TextEdit->height());
    EncodingGroup->resize(TextEdit->width(), EncodingGroup->height());
    TextResultEdit->resize(TextEdit->width(), TextResultEdit->height());
    TextComparisonEdit->resize(TextEdit->width(), TextComparisonEdit->height());
    TextImage->move(TextEdit->x() + TextEdit->width() - TextImage->width(), TextImage->y());
    // On the result label's line, from its end to the result's right edge.
    const int hintLeft = TextResultLabel->x() + TextResultLabel->width() + 8;
    TextHintLabel->setGeometry(hintLeft, TextResultLabel->y() - 2,
                               std::max(0, TextEdit->x() + TextEdit->width() - hintLeft),
                               TextResultLabel->height() + 4);
    ElideTextHint();
}

void TCVNMainForm::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags carrying URLs are accepted; the drop turns them into file names.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TCVNMainForm::dropEvent(QDropEvent* event) {
    WMDropFiles(event);
}

// A verification verdict comes first and hides the work status; a row without one shows its
// status.
QString TCVNMainForm::StatusText(const TCVNInfo& info) const {
    QString verdict;
    switch (info.Verdict()) {
    case TCVNInfo::VerdictOK:
        verdict = Translate(QStringLiteral("VerifyOK"), QStringLiteral("OK"));
        break;
    case TCVNInfo::VerdictMismatch:
        // OtherMatch gives an algorithm whose digest matches the line; it is named in the mismatch
        // text.
        if (const std::optional<TAlgorithm> other = info.OtherMatch())
            verdict =
                Translate(QStringLiteral("VerifyMismatchOther"), QStringLiteral("Mismatch (is %1)"))
                    .arg(QString::fromUtf8(InfoOf(*other).Title));
        else
            verdict = Translate(QStringLiteral("VerifyMismatch"), QStringLiteral("Mismatch"));
        break;
    case TCVNInfo::VerdictMissing:
        verdict = Translate(QStringLiteral("VerifyMissing"), QStringLiteral("Missing"));
        break;
    case TCVNInfo::NoVerdict:
        break;
    }
    if (!verdict.isEmpty())
        // A bad signature leaves nothing of the list to go by.
        return info.Untrusted
                   ? Translate(QStringLiteral("VerifyUntrusted"), QStringLiteral("%1 (untrusted)"))
                         .arg(verdict)
                   : verdict;
    switch (info.Status) {
    case TCVNInfo::StatusWaiting:
        return Translate(QStringLiteral("StatusWaiting"), QStringLiteral("Waiting..."));
    case TCVNInfo::StatusCalculating:
        // A known total gives the progress text with done, total and time through ProgressText; a
        // total of 0 gives the plain text.
        if (info.ProgressTotal > 0)
            return ProgressText(Translate(QStringLiteral("StatusProgress"),
                                          QStringLiteral("Calculating... %1 % · %2 · %3 left")),
                                info.ProgressDone, info.ProgressTotal, info.ProgressSeconds);
        return Translate(QStringLiteral("StatusCalculating"), QStringLiteral("Calculating..."));
    case TCVNInfo::StatusDone:
        return Translate(QStringLiteral("StatusDone"), QStringLiteral("Done"));
    // Any other status is shown as failed.
    default:
        return Translate(QStringLiteral("StatusFailed"), QStringLiteral("Failed"));
    }
}

void TCVNMainForm::AddButtonClick() {
    // Ctrl+O works on the Text page too: the files go to the File page, which then shows.
    PageControl->setCurrentWidget(FileTabSheet);
    if (OpenDialog->exec() != QDialog::Accepted)
        return;
    // The folder is remembered for the next Add and for the next start (SaveSettings).
    FAddFolder = OpenDialog->directory().absolutePath();
    AddPaths(RecoveredNames(OpenDialog->selectedFiles()));
}

void TCVNMainForm::WMDropFiles(QDropEvent* event) {
    QStringList names;
    for (const QUrl& url : event->mimeData()->urls()) {
        // URLs that give no file name are left out; the drop is accepted even when none remains.
        const QString name = NameOfFileUrl(url);
        if (!name.isEmpty())
            names << name;
    }
    event->acceptProposedAction();
    AddPaths(names);
}

void TCVNMainForm::AddPaths(const QStringList& names) {
    FileList->AddPaths(names);
}

// No note when nothing was skipped and every folder was read; otherwise one note with either part
// or both, one unreadable folder per line.
void TCVNMainForm::ShowFolderNote(int skipped, const QStringList& unreadable) {
    if (skipped == 0 && unreadable.isEmpty())
        return;
    QString text;
    if (skipped > 0)
        text = Translate(QStringLiteral("FolderSkipped"),
                         QStringLiteral("%1 special files or links to folders were skipped."))
                   .arg(skipped);
    if (!unreadable.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral("\n")) +
                Translate(QStringLiteral("FolderUnreadable"),
                          QStringLiteral("These folders could not be read:")) +
                QStringLiteral("\n") + unreadable.join(QLatin1Char('\n'));
    ShowNote(QStringLiteral("FolderNote"), text);
}

void TCVNMainForm::ShowNote(const QString& objectName, const QString& text) {
    // Not modal: the files that were found are listed and worked on meanwhile.
    auto* note =
        new QMessageBox(QMessageBox::Information, windowTitle(), text, QMessageBox::Ok, this);
    // Plain text, so a name that looks like markup shows as written.
    note->setTextFormat(Qt::PlainText); // translated words and file names, never markup
    note->setObjectName(objectName);
    // Each note deletes itself on closing, so several can be open at once without bookkeeping.
    note->setAttribute(Qt::WA_DeleteOnClose);
    note->setModal(false);
    note->show();
}

void TCVNMainForm::AddFolderItemClick() {
    PageControl->setCurrentWidget(FileTabSheet);
    // The folder dialog starts where the last Add files dialog was left, when one is known.
    if (!FAddFolder.isEmpty())
        FolderDialog->setDirectory(FAddFolder);
    if (FolderDialog->exec() != QDialog::Accepted)
        return;
    AddPaths(RecoveredNames(FolderDialog->selectedFiles()));
}

void TCVNMainForm::VerifyItemClick() {
    PageControl->setCurrentWidget(FileTabSheet);
    if (VerifyDialog->exec() != QDialog::Accepted)
        return;
    // Each chosen list is verified in turn; its report comes back through SumFileRead to
    // ShowSumFileNote.
    for (const QString& name : RecoveredNames(VerifyDialog->selectedFiles()))
        FileList->VerifySumFile(name);
}

// An error replaces every other note. Otherwise notes are gathered: unsupported digests or no
// proper lines (the first excludes the second), passed-over lines, lines outside the signed text,
// an unfinished read; all go into one note, or none when there is nothing to tell.
void TCVNMainForm::ShowSumFileNote(const TSumFileReport& report) {
    if (!report.Error.isEmpty()) {
        ShowNote(QStringLiteral("VerifyNote"), report.Name + QStringLiteral(": ") + report.Error);
        return;
    }
    QStringList notes;
    if (!report.Unsupported.isEmpty())
        notes << Translate(QStringLiteral("VerifyUnsupported"),
                           QStringLiteral("%1 lists %2 digests, which this program cannot "
                                          "calculate; nothing was verified."))
                     .arg(report.Name, report.Unsupported);
    else if (report.NoLines)
        notes << Translate(QStringLiteral("VerifyNoLines"),
                           QStringLiteral("%1: no properly formatted checksum lines found."))
                     .arg(report.Name);
    if (!report.Improper.empty())
        notes << Translate(QStringLiteral("VerifyImproper"),
                           QStringLiteral("%1: improperly formatted lines were passed over "
                                          "(line %2)."))
                     .arg(report.Name, ShownLineNumbers(report.Improper));
    if (!report.Outside.empty())
        notes << Translate(QStringLiteral("VerifyOutside"),
                           QStringLiteral("%1: lines outside the signed text were not verified "
                                          "(line %2)."))
                     .arg(report.Name, ShownLineNumbers(report.Outside));
    if (report.ReadFailed)
        notes << Translate(QStringLiteral("VerifyReadFailed"),
                           QStringLiteral("%1 could not be read to its end; the lines before "
                                          "the error are listed."))
                     .arg(report.Name);
    if (!notes.isEmpty())
        ShowNote(QStringLiteral("VerifyNote"), notes.join(QLatin1Char('\n')));
}

// Shown only while the list verifies or reads a checksum list; the counts come first, then those
// still to check when above 0, then how far the reading is.
void TCVNMainForm::UpdateVerifySummary() {
    const bool shown = FileList->Verifying() || FileList->Reading();
    VerifySummaryLabel->setVisible(shown);
    if (!shown)
        return;
    const TVerdictCounts& counts = FileList->Verdicts();
    QString text =
        Translate(QStringLiteral("VerifySummary"), QStringLiteral("%1 OK, %2 mismatch, %3 missing"))
            .arg(counts.OK)
            .arg(counts.Mismatch)
            .arg(counts.Missing);
    if (counts.Pending > 0)
        text += QStringLiteral(", ") +
                Translate(QStringLiteral("VerifyPending"), QStringLiteral("%1 to check"))
                    .arg(counts.Pending);
    // A long list is read while its first rows are worked on: how far.
    if (const std::optional<TFileList::TReadProgress> reading = FileList->ReadProgress()) {
        // Percent read, capped at 100; a total of 0 gives 0. E.g. 250 of 1000 bytes gives 25.
        const int percent = reading->Total > 0 ? static_cast<int>(std::min<std::uint64_t>(
                                                     100, reading->Done * 100 / reading->Total))
                                               : 0;
        text += QStringLiteral(", ") +
                Translate(QStringLiteral("VerifyReading"), QStringLiteral("reading %1: %2 %"))
                    .arg(QFileInfo(reading->Name).fileName())
                    .arg(percent);
    }
    VerifySummaryLabel->setToolTip(text);
    VerifySummaryLabel->setAccessibleName(text);
    ElideVerifySummary();
}

// Cuts the counts to the label's width, then fits the signature on the same line.
void TCVNMainForm::ElideVerifySummary() {
    // The counts from the left, as far as they fit; the whole text is in the tooltip.
    VerifySummaryLabel->setText(VerifySummaryLabel->fontMetrics().elidedText(
        VerifySummaryLabel->toolTip(), Qt::ElideRight, VerifySummaryLabel->width()));
    // The signature takes the room the counts leave on their line.
    const int countsWidth =
        VerifySummaryLabel->fontMetrics().horizontalAdvance(VerifySummaryLabel->text());
    const QRect line = VerifySummaryLabel->geometry();
    // The signature label ends 16 pixels left of the drawn counts; both are right-aligned, and its
    // full text is kept in its accessible name.
    VerifySignatureLabel->setGeometry(line.x(), line.y(),
                                      std::max(0, line.width() - countsWidth - 16), line.height());
    VerifySignatureLabel->setText(VerifySignatureLabel->fontMetrics().elidedText(
        VerifySignatureLabel->accessibleName(), Qt::ElideRight, VerifySignatureLabel->width()));
}

// With full set, a bad signature's reason is added; a list still being checked gives the checking
// text whatever its state.
QString TCVNMainForm::SignatureText(const TSumListSignature& list, bool full) const {
    const TListSignature& signature = list.Signature;
    const QString fingerprint = QString::fromStdString(signature.Fingerprint);
    QString text;
    if (list.Checking)
        return Translate(QStringLiteral("SignatureChecking"),
                         QStringLiteral("Checking the signature..."));
    switch (signature.State) {
    case TSignatureState::Unsigned:
        return Translate(QStringLiteral("SignatureNone"), QStringLiteral("Not signed"));
    case TSignatureState::Good: {
        const char* validity = ValidityName(signature.Validity);
        // %3 stands before %2 in the text; arg fills them by number: %1 the user id, %2 the
        // fingerprint, %3 the translated validity.
        text = Translate(QStringLiteral("SignatureGood"),
                         QStringLiteral("Good signature by %1 (validity: %3), key %2"))
                   .arg(QString::fromStdString(signature.UserId), fingerprint,
                        Translate(QStringLiteral("Validity.") + QLatin1String(validity),
                                  QLatin1String(validity)));
        break;
    }
    case TSignatureState::Bad:
        text = Translate(QStringLiteral("SignatureBad"),
                         QStringLiteral("BAD signature: the verdicts of this list cannot be "
                                        "trusted"));
        break;
    case TSignatureState::UnknownKey:
        text = Translate(QStringLiteral("SignatureUnknownKey"),
                         QStringLiteral("Signed by a key not in your keyring; get it with: %1"))
                   .arg(QString::fromStdString(KeyFetchCommand(signature.Fingerprint)));
        break;
    case TSignatureState::NotChecked: {
        QString why = QString::fromStdString(signature.Reason);
        // A build that cannot check signatures, then a file that is not an OpenPGP signature,
        // replace the reason carried by the signature.
        if (!SignatureCheckBuilt())
            why = Translate(QStringLiteral("SignatureNotBuilt"),
                            QStringLiteral("this build cannot check signatures"));
        else if (signature.Found.NotOpenPGP)
            why = Translate(QStringLiteral("SignatureNotOpenPGP"),
                            QStringLiteral("%1 is not an OpenPGP signature"))
                      .arg(QFileInfo(QString::fromStdString(signature.Found.SignatureFile.string()))
                               .fileName());
        text = Translate(QStringLiteral("SignatureNotChecked"),
                         QStringLiteral("Signature not checked: %1"))
                   .arg(why);
        break;
    }
    }
    // The reason of a bad signature is gpg's, in English.
    if (full && signature.State == TSignatureState::Bad && !signature.Reason.empty())
        text += QStringLiteral(" (") + QString::fromStdString(signature.Reason) + QLatin1Char(')');
    return text;
}

// Shows one list's signature on the summary line and all of them in the tooltip, widening the
// Status column for a bad one.
void TCVNMainForm::UpdateVerifySignature() {
    const std::vector<TSumListSignature>& lists = FileList->Signatures();
    VerifySignatureLabel->setVisible(!lists.empty());
    if (lists.empty())
        return;
    // The one that matters most: a bad one, then one still checked, an unknown key, one not
    // checked, an unsigned list and last a good one.
    const auto rank = [](const TSumListSignature& list) {
        if (list.Checking)
            return 4;
        switch (list.Signature.State) {
        case TSignatureState::Bad:
            return 5;
        case TSignatureState::UnknownKey:
            return 3;
        case TSignatureState::NotChecked:
            return 2;
        case TSignatureState::Unsigned:
            return 1;
        case TSignatureState::Good:
            break;
        }
        return 0;
    };
    // Ties keep the earlier list, since only a higher rank replaces it; lists ranked 1, 5, 5 show
    // the second.
    const TSumListSignature* shown = &lists.front();
    QStringList full;
    for (const TSumListSignature& list : lists) {
        if (rank(list) > rank(*shown))
            shown = &list;
        // With several lists every line starts with its list's file name; the tooltip holds them
        // all, the label only the top-ranked one.
        full << (lists.size() > 1 ? QFileInfo(list.Name).fileName() + QStringLiteral(": ")
                                  : QString()) +
                    SignatureText(list, true);
    }
    QString text = SignatureText(*shown, false);
    if (lists.size() > 1)
        text = QFileInfo(shown->Name).fileName() + QStringLiteral(": ") + text;
    VerifySignatureLabel->setAccessibleName(text);
    VerifySignatureLabel->setToolTip(full.join(QLatin1Char('\n')));
    const TSignatureState state = shown->Signature.State;
    // A bad signature only widens the Status column here, never narrows it.
    if (state == TSignatureState::Bad) {
        // Room for the rows' "(untrusted)", which must not be cut away.
        const int wanted = RestingStatusWidth();
        if (FileListView->header()->sectionSize(TFileListModel::StatusColumn) < wanted) {
            FileListView->header()->resizeSection(TFileListModel::StatusColumn, wanted);
            FitDigestColumn();
        }
    }
    // Only finished bad and good signatures get a colour; the others take the default style.
    VerifySignatureLabel->setStyleSheet(
        shown->Checking                  ? QString()
        : state == TSignatureState::Bad  ? QStringLiteral("color: #B00000")
        : state == TSignatureState::Good ? QStringLiteral("color: #006000")
                                         : QString());
    ElideVerifySummary();
}

// Only rows from a checksum list, with an expected algorithm, get a hint: the expected digest, the
// calculated one once known, then a size difference or the failure reason, then another
// algorithm's match.
QString TCVNMainForm::StatusHint(const TCVNInfo& info) const {
    if (!info.ExpectedAlgorithm)
        return {};
    QString hint = Translate(QStringLiteral("VerifyExpected"), QStringLiteral("Expected: %1"))
                       .arg(info.ExpectedDigest);
    const QString& digest = info.Digests[*info.ExpectedAlgorithm];
    if (!digest.isEmpty())
        hint += QLatin1Char('\n') +
                Translate(QStringLiteral("VerifyComputed"), QStringLiteral("Calculated: %1"))
                    .arg(digest);
    // A size difference is told only once a digest exists and the list gave a size; an unknown
    // found size shows '?'.
    if (!digest.isEmpty() && info.ExpectedSize && info.FoundSize != info.ExpectedSize)
        hint += QLatin1Char('\n') +
                Translate(QStringLiteral("VerifySize"),
                          QStringLiteral("Size: %1 bytes; the checksum file says %2 bytes"))
                    .arg(info.FoundSize ? QString::number(*info.FoundSize) : QStringLiteral("?"))
                    .arg(*info.ExpectedSize);
    else if (info.Status == TCVNInfo::StatusFailed && !info.FailureReason.isEmpty())
        hint += QLatin1Char('\n') + info.FailureReason;
    // The line's digest is of another algorithm of its length: say which, as corvanth-sum does.
    if (const std::optional<TAlgorithm> other = info.OtherMatch())
        hint += QLatin1Char('\n') +
                (*other == TAlgorithm::CRC32ISO
                     ? Translate(QStringLiteral("StandardCRCHint"),
                                 QStringLiteral("Matches the standard CRC-32 (other tools' CRC32), "
                                                "not this program's CRC32"))
                     : Translate(QStringLiteral("PastedAlgorithmHint"),
                                 QStringLiteral("This is a %1 value"))
                           .arg(QString::fromUtf8(InfoOf(*other).Title)));
    return hint;
}

// Rows first to last are added whole to the selection; while more are still coming, the current
// row is left, so only the last batch makes its first row current.
void TCVNMainForm::SelectAddedRows(int first, int last, bool more) {
    QItemSelectionModel* selection = FileListView->selectionModel();
    selection->select(QItemSelection(FileListModel->index(first, 0),
                                     FileListModel->index(last, FileListModel->columnCount() - 1)),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (more)
        return;
    // Its digest shows in the result box once it is known.
    selection->setCurrentIndex(FileListModel->index(first, TFileListModel::FileNameColumn),
                               QItemSelectionModel::NoUpdate);
    // Refreshes the result box and buttons for the new selection.
    FileListViewSelectItem(nullptr, FirstSelectedRow(), true);
}

void TCVNMainForm::FileListChange() {
    UpdateButtons();
    UpdateVerifySummary();
}

// Every progress report restarts the settle timer; only the first of a run widens the column, to
// fit a sample progress text built by ProgressText plus 16 pixels.
void TCVNMainForm::WidenStatusColumn() {
    FStatusSettle->start();
    if (FStatusWidened)
        return;
    FStatusWidened = true;
    const QString widest =
        ProgressText(Translate(QStringLiteral("StatusProgress"),
                               QStringLiteral("Calculating... %1 % · %2 · %3 left")),
                     99, 100, 1e-7);
    FileListView->header()->resizeSection(
        TFileListModel::StatusColumn,
        std::max(RestingStatusWidth(), FileListView->fontMetrics().horizontalAdvance(widest) + 16));
    FitDigestColumn();
}

// The model switches its digest column before FitDigestColumn measures it; the list, the columns
// menu and the extra columns follow, and last the result box is refilled.
void TCVNMainForm::RequestAlgorithm() {
    const TAlgorithm chosen = ChosenAlgorithm();
    FileListModel->ShowDigests(chosen, CaseItems->ItemIndex() == 1);
    FitDigestColumn();
    FileList->Choose(chosen);
    AlgorithmColumnsMenu->SetChosen(chosen);
    ShowAlgorithmColumns();
    FileListViewSelectItem(nullptr, FirstSelectedRow(), true);
}

// The chosen algorithm first, then the extra columns in their order; copying and saving take this
// order.
std::vector<TAlgorithm> TCVNMainForm::ShownAlgorithms() const {
    std::vector<TAlgorithm> shown = FileListModel->ExtraDigests();
    shown.insert(shown.begin(), ChosenAlgorithm());
    return shown;
}

// The list is always told which extras are wanted; the model's columns change only when the shown
// list differs, and then the selection, kept as row blocks, is applied to whole rows again and the
// current row restored.
void TCVNMainForm::ShowAlgorithmColumns() {
    const std::vector<TAlgorithm> shown = AlgorithmColumnsMenu->Shown();
    TAlgorithmSet wanted;
    for (TAlgorithm algorithm : shown)
        wanted.Add(algorithm);
    FileList->WantAlso(wanted);
    if (shown == FileListModel->ExtraDigests())
        return;
    const std::vector<std::pair<int, int>> blocks = SelectedBlocks();
    const int current = FileListView->currentIndex().row();
    FileListModel->ShowExtraDigests(shown);
    // Whole rows again, the new columns included.
    QItemSelection selection;
    for (const auto& [top, bottom] : blocks)
        selection.select(FileListModel->index(top, 0),
                         FileListModel->index(bottom, FileListModel->columnCount() - 1));
    QItemSelectionModel* selecting = FileListView->selectionModel();
    selecting->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (current >= 0)
        selecting->setCurrentIndex(FileListModel->index(current, 0), QItemSelectionModel::NoUpdate);
    FitDigestColumn();
}

// The box follows the current row, whichever row's selection changed.
void TCVNMainForm::FileListViewSelectItem(QObject*, int, bool) {
    ShowCurrentDigest();
    UpdateButtons();
}

// Fills the result box from the current row, or empties it when there is none, then updates the
// verdict and hint.
void TCVNMainForm::ShowCurrentDigest() {
    const QModelIndex current = FileListView->currentIndex();
    FileResultEdit->setText(current.isValid() ? FileListModel->ShownDigest(current.row())
                                              : QString());
    // The start of a digest longer than the box shows, as people read it.
    FileResultEdit->setCursorPosition(0);
    UpdateFileComparison();
}

// The width of a run of 'D's as long as the digest text, plus the focus frame margin on both sides
// and 8; a 64-character digest measures 64 'D's.
int TCVNMainForm::DigestColumnWidth(TAlgorithm algorithm) const {
    const auto digits = static_cast<qsizetype>(DigestTextLength(algorithm));
    return FileListView->fontMetrics().horizontalAdvance(QString(digits, u'D')) +
           2 * FileListView->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr,
                                                  FileListView) +
           8; // the cell's own margins
}

// Example: a 900-pixel viewport less 1 + 40 + 100 leaves 759; the names keep 200, leaving 559.
// Columns wanting 250 and 530 get 250 (less than 559 / 2) and then min(530, 309) = 309.
void TCVNMainForm::FitDigestColumn() {
    const QHeaderView* header = FileListView->header();
    const int shared = FileListView->viewport()->width() -
                       header->sectionSize(TFileListModel::RowCaptionColumn) -
                       header->sectionSize(TFileListModel::NumberColumn) -
                       header->sectionSize(TFileListModel::StatusColumn);
    // The names keep half of the room, or 200 pixels once that is less than half.
    const int forNames = std::min(shared / 2, 200);
    // The digest columns share the rest, each up to its whole digest; the narrower ones are
    // served first, so that what they leave goes to the wider ones.
    std::vector<std::pair<int, int>> wanted; // width, column
    for (int column = TFileListModel::DigestColumn; column < header->count(); ++column) {
        // The first digest column is taken to show the chosen algorithm; the others take theirs
        // from the model.
        const TAlgorithm algorithm = column == TFileListModel::DigestColumn
                                         ? ChosenAlgorithm()
                                         : *FileListModel->AlgorithmOfColumn(column);
        wanted.emplace_back(DigestColumnWidth(algorithm), column);
    }
    // Sorting the pairs by width serves the narrower columns first.
    std::sort(wanted.begin(), wanted.end());
    int room = shared - forNames;
    auto left = static_cast<int>(wanted.size());
    for (const auto& [width, column] : wanted) {
        // left-- counts this column out, so the last column gets all the room that remains; each
        // gets at least 1 pixel even when the room runs out.
        const int given = std::max(1, std::min(width, room / left--));
        FileListView->header()->resizeSection(column, given);
        room -= given;
    }
}

void TCVNMainForm::FileListViewContextPopup(const QPoint& position) {
    FileListMenu->popup(FileListView->viewport()->mapToGlobal(position));
}

// Selected rows as sorted, merged blocks: ranges (5,7), (1,2), (3,4) sort to (1,2), (3,4), (5,7);
// 3 is next to 2 and 5 to 4, so they become (1,7).
std::vector<std::pair<int, int>> TCVNMainForm::SelectedBlocks() const {
    std::vector<std::pair<int, int>> blocks;
    for (const QItemSelectionRange& range : FileListView->selectionModel()->selection())
        blocks.emplace_back(range.top(), range.bottom());
    std::sort(blocks.begin(), blocks.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& [top, bottom] : blocks)
        if (!merged.empty() && top <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, bottom);
        else
            merged.emplace_back(top, bottom);
    return merged;
}

// One entry per selected row, top to bottom, with digests and bit lengths in ShownAlgorithms
// order.
QList<TCopiedRow> TCVNMainForm::SelectedDigests() const {
    const std::vector<TAlgorithm> shown = ShownAlgorithms();
    QList<TCopiedRow> rows;
    for (const auto& [top, bottom] : SelectedBlocks())
        for (int row = top; row <= bottom; ++row) {
            const TCVNInfo& info = *FileListModel->Info(row);
            QStringList digests;
            std::vector<int> bits;
            for (TAlgorithm algorithm : shown) {
                digests << FileListModel->ShownDigest(row, algorithm);
                bits.push_back(info.BitsOf(algorithm));
            }
            rows.append({info.FileName, digests, std::move(bits)});
        }
    return rows;
}

// The copies wait for the worker's look at the rows' files, so that no digest of a file changed
// since is copied; those are left out, as digests not known yet.
void TCVNMainForm::CopyDigestsItemClick() {
    // The lambda runs when Check reports back, and reads the selection and digests at that time,
    // not at the click.
    FileList->Check(SelectedRows(), [this] {
        const QList<TCopiedRow> rows = SelectedDigests();
        QGuiApplication::clipboard()->setText(DigestLines(rows));
        // The note comes only when some rows were left out, counted among the rows copied now.
        TellRowsLeftOut(RowsLeftOut(rows, false), rows.size());
    });
}

void TCVNMainForm::CopySumLinesItemClick() {
    // As above, but as checksum lines of every shown algorithm.
    FileList->Check(SelectedRows(), [this] {
        const QList<TCopiedRow> rows = SelectedDigests();
        QGuiApplication::clipboard()->setText(ChecksumLines(rows, ShownAlgorithms()));
        TellRowsLeftOut(RowsLeftOut(rows, true), rows.size());
    });
}

// Each selected row once, in rising order, from the merged blocks.
QList<int> TCVNMainForm::SelectedRows() const {
    QList<int> rows;
    for (const auto& [top, bottom] : SelectedBlocks())
        for (int row = top; row <= bottom; ++row)
            rows << row;
    return rows;
}

void TCVNMainForm::HashAgainItemClick() {
    FileList->HashAgain(SelectedRows());
}

void TCVNMainForm::TellRowsLeftOut(qsizetype leftOut, qsizetype rows) {
    // No note when nothing was left out.
    if (leftOut == 0)
        return;
    ShowNote(QStringLiteral("CopyNote"),
             Translate(QStringLiteral("CopyLeftOut"),
                       QStringLiteral("%1 of %2 rows were not copied: their checksum is not known "
                                      "yet, or their name is not text (save their checksums "
                                      "instead)."))
                 .arg(leftOut)
                 .arg(rows));
}

// With no selection every row is saved; otherwise the selected rows, in order.
QList<int> TCVNMainForm::RowsToSave() const {
    QList<int> rows;
    const QItemSelectionModel* selection = FileListView->selectionModel();
    for (int row = 0; row < FileListModel->Count(); ++row)
        if (!selection->hasSelection() || selection->isRowSelected(row))
            rows << row;
    return rows;
}

void TCVNMainForm::UpdateSaveItem() {
    SaveChecksumsItem->setEnabled(FileListModel->Count() > 0);
}

// Nothing while a save runs or with no rows. Missing files stop the save with a warning. With
// extra columns shown, the form dialog picks name and layout; with the chosen algorithm alone, the
// plain dialog opens again until a name fits or it is cancelled.
void TCVNMainForm::SaveChecksumsItemClick() {
    const QList<int> rows = RowsToSave();
    if (rows.isEmpty() || FileList->Saving())
        return;
    const QStringList missing = FileList->MissingFiles(rows);
    if (!missing.isEmpty()) {
        QMessageBox::warning(this, windowTitle(),
                             Translate(QStringLiteral("SaveMissing"),
                                       QStringLiteral("These files are missing, so their "
                                                      "checksums cannot be saved:")) +
                                 QStringLiteral("\n") + missing.join(QLatin1Char('\n')));
        return;
    }
    const std::vector<TAlgorithm> shown = ShownAlgorithms();
    if (shown.size() > 1) {
        const std::optional<TSaveChoice> choice = ExecSaveFormDialog(
            SaveDialog, shown,
            Translate(QStringLiteral("SaveOneList"),
                      QStringLiteral("One list of every shown algorithm, tagged lines")),
            Translate(QStringLiteral("SaveListPerAlgorithm"),
                      QStringLiteral("One list per algorithm: %1")));
        // An empty choice means the dialog was cancelled, and nothing is saved.
        if (choice)
            FileList->Save(RecoveredName(choice->Name), rows, shown, choice->Form);
        return;
    }
    ProposeSaveName();
    for (;;) {
        if (SaveDialog->exec() != QDialog::Accepted || SaveDialog->selectedFiles().isEmpty())
            return;
        const QString list = RecoveredName(SaveDialog->selectedFiles().first());
        // A refused name opens the dialog again.
        if (SaveNameFits(list)) {
            FileList->Save(list, rows);
            return;
        }
    }
}

// Extensions that SumFileHintOfName takes as SFV lists stay out of the filter. The proposed name
// is the first list name upper-cased, else 'checksums' with the first pattern's extension ('*.abc'
// gives 'checksums.abc'), else 'checksums.txt'.
void TCVNMainForm::ProposeSaveName() {
    const TAlgorithmInfo& row = InfoOf(ChosenAlgorithm());
    QStringList patterns;
    for (const std::string_view extension : row.Extensions)
        if (!SumFileHintOfName("list." + std::string(extension)).SFV)
            patterns << QStringLiteral("*.") + QString::fromUtf8(extension);
    for (const std::string_view name : row.ListNames)
        patterns << QString::fromUtf8(name).toUpper();
    // The list name the peers write (SHA256SUMS), else the extension; a plain name for an
    // algorithm with neither, whose lines carry their tags.
    QString proposed = QStringLiteral("checksums.txt");
    if (!row.ListNames.empty())
        proposed = QString::fromUtf8(row.ListNames.front()).toUpper();
    else if (!patterns.isEmpty())
        proposed = QStringLiteral("checksums") + patterns.front().mid(1);
    const QString all = QStringLiteral("All Files(*.*) (*)");
    SaveDialog->setNameFilters(
        patterns.isEmpty()
            ? QStringList{all}
            : QStringList{
                  Translate(QStringLiteral("SaveFilter"), QStringLiteral("%1 checksum files"))
                          .arg(QString::fromUtf8(row.Title)) +
                      QStringLiteral(" (%1)").arg(patterns.join(QLatin1Char(' '))),
                  all});
    SaveDialog->selectFile(proposed);
}

// True when the name names no algorithm or the chosen one; otherwise the answer to the question
// asked through FAnswers decides.
bool TCVNMainForm::SaveNameFits(const QString& list) {
    const std::optional<TAlgorithm> named =
        SumFileHintOfName(QFileInfo(list).fileName().toStdString()).Algorithm;
    const TAlgorithm chosen = ChosenAlgorithm();
    if (!named || *named == chosen)
        return true;
    const QString text =
        Translate(QStringLiteral("SaveNameOther"),
                  QStringLiteral("The name %1 stands for %2 checksums, but these are %3 "
                                 "checksums. Each line will name its algorithm, which some "
                                 "programs cannot read.\n\nSave under this name anyway?"))
            .arg(QFileInfo(list).fileName(), QString::fromUtf8(InfoOf(*named).Title),
                 QString::fromUtf8(InfoOf(chosen).Title));
    return FAnswers.Confirm(this, QStringLiteral("SaveNameNote"), text);
}

// The dialog is made at the first report and reused. Auto reset and close are off, so reaching the
// maximum does not hide it; only CloseSaveProgress does. With 7 of 10 known it reads 'Waiting for
// 3 of 10 checksums...'.
void TCVNMainForm::ShowSaveWaiting(int known, int total) {
    if (SaveProgress == nullptr) {
        SaveProgress = new QProgressDialog(this);
        SaveProgress->setObjectName(QStringLiteral("SaveProgress"));
        SaveProgress->setWindowTitle(windowTitle());
        // Shown at once, with no delay before it appears.
        SaveProgress->setMinimumDuration(0);
        SaveProgress->setAutoReset(false);
        SaveProgress->setAutoClose(false);
        // Cancelling ends the save in the list and closes the dialog.
        connect(SaveProgress, &QProgressDialog::canceled, this, [this] {
            FileList->CancelSave();
            CloseSaveProgress();
        });
    }
    const QString text = Translate(QStringLiteral("SaveWaiting"),
                                   QStringLiteral("Waiting for %1 of %2 checksums..."))
                             .arg(total - known)
                             .arg(total);
    SaveProgress->setLabelText(text);
    SaveProgress->setAccessibleName(text);
    SaveProgress->setMaximum(total);
    SaveProgress->setValue(known);
    SaveProgress->show();
}

// deleteLater rather than delete, since this may run inside the dialog's own canceled signal.
void TCVNMainForm::CloseSaveProgress() {
    if (SaveProgress == nullptr)
        return;
    SaveProgress->hide();
    SaveProgress->deleteLater();
    SaveProgress = nullptr;
}

// The progress closes whatever the outcome; an error gets a warning naming the list.
void TCVNMainForm::SaveEnded(const QString& list, const QString& error) {
    CloseSaveProgress();
    if (!error.isEmpty())
        QMessageBox::warning(this, windowTitle(), list + QStringLiteral(": ") + error);
}

// With 25 failures, the first 20 names are listed, then 'and 5 more', then the question.
void TCVNMainForm::SaveFailedRows(const QStringList& failures) {
    // A long list would not fit the screen: the first rows, and how many more.
    constexpr qsizetype Shown = 20;
    QString text = Translate(QStringLiteral("SaveFailed"),
                             QStringLiteral("These files could not be read, so their checksums "
                                            "cannot be saved:")) +
                   u'\n' + failures.mid(0, Shown).join(u'\n');
    if (failures.size() > Shown)
        text += u'\n' + Translate(QStringLiteral("SaveFailedMore"), QStringLiteral("and %1 more"))
                            .arg(failures.size() - Shown);
    text += QStringLiteral("\n\n") +
            Translate(QStringLiteral("SaveFailedQuestion"),
                      QStringLiteral("Save the other checksums without them?"));
    // FAnswers.LeaveOutFailed, when set, answers in place of the message box.
    const bool leaveOut = FAnswers.LeaveOutFailed ? FAnswers.LeaveOutFailed(text)
                                                  : AskLeaveOutFailedInMessageBox(text);
    // A refusal closes the progress at once; when leaving out, the save goes on and SaveEnded
    // closes it.
    if (!leaveOut)
        CloseSaveProgress();
    FileList->FinishSave(leaveOut);
}

// True only when the 'Save without them' button was clicked; Cancel, Esc or closing the box give
// false.
bool TCVNMainForm::AskLeaveOutFailedInMessageBox(const QString& text) {
    QMessageBox box(QMessageBox::Warning, windowTitle(), text, QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("SaveFailedQuestion"));
    QPushButton* leaveOut = box.addButton(
        Translate(QStringLiteral("SaveFailedLeaveOut"), QStringLiteral("Save without them")),
        QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(leaveOut);
    box.exec();
    return box.clickedButton() == leaveOut;
}

// Opens the folder of the current row's file, else of the topmost selected row; nothing with
// neither.
void TCVNMainForm::OpenFolderItemClick() {
    const QModelIndex current = FileListView->currentIndex();
    const int row = current.isValid() ? current.row() : FirstSelectedRow();
    if (row < 0)
        return;
    const QString folder = QFileInfo(FileListModel->Info(row)->FileName).absolutePath();
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void TCVNMainForm::DeleteButtonClick() {
    QItemSelectionModel* selection = FileListView->selectionModel();
    // Read before the removal, as the selection no longer holds the removed rows afterwards.
    const bool currentRemoved = selection->currentIndex().isValid() &&
                                selection->isRowSelected(selection->currentIndex().row());

    FileList->RemoveRows(SelectedBlocks());

    // The row after a removed current row becomes current; selected as well, so that Delete
    // again goes on removing.
    if (currentRemoved && selection->currentIndex().isValid() && !selection->hasSelection())
        selection->select(selection->currentIndex(),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Box and buttons follow the new selection; the arguments are ignored.
    FileListViewSelectItem(nullptr, -1, false);
}

// The default width unless a finished check found a bad signature; then wide enough for the text
// an untrusted mismatched row gets, plus 16 pixels.
int TCVNMainForm::RestingStatusWidth() const {
    const std::vector<TSumListSignature>& lists = FileList->Signatures();
    if (std::none_of(lists.begin(), lists.end(), [](const TSumListSignature& list) {
            return !list.Checking && list.Signature.State == TSignatureState::Bad;
        }))
        return StatusColumnWidth;
    // A made-up row, expected MD5 '0' against a calculated '1' and untrusted, so StatusText gives
    // a mismatch with '(untrusted)'.
    TCVNInfo untrusted;
    untrusted.ExpectedAlgorithm = TAlgorithm::MD5; // a mismatch, the longest verdict
    untrusted.ExpectedDigest = QStringLiteral("0");
    untrusted.Digests[TAlgorithm::MD5] = QStringLiteral("1");
    untrusted.Untrusted = true;
    return std::max(StatusColumnWidth,
                    FileListView->fontMetrics().horizontalAdvance(StatusText(untrusted)) + 16);
}

// Stops the timer too, for the direct call from CleanUpButtonClick; narrows only a widened column.
void TCVNMainForm::SettleStatusColumn() {
    FStatusSettle->stop();
    if (!FStatusWidened)
        return;
    FStatusWidened = false;
    FileListView->header()->resizeSection(TFileListModel::StatusColumn, RestingStatusWidth());
    FitDigestColumn();
}

void TCVNMainForm::CleanUpButtonClick() {
    FileList->Clear();
    // The column settles at once, as an empty list reports no more progress.
    SettleStatusColumn();
    FileListViewSelectItem(nullptr, -1, false);
}

// Entries that need a selection follow whether anything is selected; Clear follows whether the
// list has rows.
void TCVNMainForm::UpdateButtons() {
    const bool selected = FileListView->selectionModel()->hasSelection();
    DeleteButton->setEnabled(selected);
    CleanUpButton->setEnabled(FileListModel->Count() > 0);
    UpdateStopButton();
    for (QAction* item :
         {CopySumLinesItem, CopyDigestsItem, OpenFolderItem, HashAgainItem, RemoveItem})
        item->setEnabled(selected);
    UpdateSaveItem();
}

// -1 when nothing is selected; otherwise the smallest top among the selection's ranges.
int TCVNMainForm::FirstSelectedRow() const {
    int first = -1;
    for (const QItemSelectionRange& range : FileListView->selectionModel()->selection())
        if (first < 0 || range.top() < first)
            first = range.top();
    return first;
}
