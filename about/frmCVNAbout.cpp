/*
 * Builds the About dialog from its generated form, fills its texts through Translate and turns the
 * author and site labels into links. The constructor sets up the widgets and copies their pointers
 * to the public members. FormCreate then translates and sizes the labels, and the dialog is
 * centred on its owner's window. The event filter watches only the two link labels: hovering
 * recolours them, and a left press and release inside the same label calls OpenLink with a mailto
 * address or the site address. Return, Enter and Escape all press OK, which sets the modal result
 * to mrOk.
 */
#include "about/frmCVNAbout.h"

#include "platform/Executable.h"
#include "ui_frmCVNAbout.h"

#include <QDesktopServices>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>
#endif

const QString TCVNAboutForm::AuthorName = QStringLiteral("Tovan Arlisk");
const QString TCVNAboutForm::AuthorMail = QStringLiteral("tovan@corvanth.org");
const QString TCVNAboutForm::SiteAddress = QStringLiteral("https://corvanth.org/");

namespace {

void OpenWithSystem(const QString& link) {
#ifdef _WIN32
    ShellExecuteW(nullptr, L"open", reinterpret_cast<LPCWSTR>(link.utf16()), nullptr, nullptr,
                  SW_SHOWNORMAL);
#else
    QDesktopServices::openUrl(QUrl(link));
#endif
}

void SetTextColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

// OpenLink is a static std::function, so another handler can be put in before a click reaches
// AuthorLabelClick or SiteLabelClick.
std::function<void(const QString& link)> TCVNAboutForm::OpenLink = OpenWithSystem;

TCVNAboutForm::TCVNAboutForm(QWidget* owner)
    : TCVNBaseForm(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    Ui::TCVNAboutForm ui;
    ui.setupUi(this);
    OKButton = ui.OKButton;
    ProgramIcon = ui.ProgramIcon;
    ProductLabel = ui.ProductLabel;
    VersionLabel = ui.VersionLabel;
    AuthorLabel = ui.AuthorLabel;
    CommentLabel = ui.CommentLabel;
    SiteLabel = ui.SiteLabel;

    // Freezes the size the form file gave, so the dialog cannot be resized; it is taken before
    // FormCreate changes any label.
    setFixedSize(size());
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    // The form filters these two labels' events itself, and eventFilter turns them into hover
    // colours and clicks.
    for (QLabel* link : {AuthorLabel, SiteLabel})
        link->installEventFilter(this);

    FormCreate();

    // The frame of the owner's top-level window is used, so a child widget passed as owner still
    // centres the dialog over the whole window; with no owner the window system places it.
    if (owner != nullptr) {
        const QRect area = owner->window()->frameGeometry();
        move(area.center() - rect().center());
    }
}

void TCVNAboutForm::FormCreate() {
    ShowLabelsAsPlainText();
    const std::string version = ExecutableVersion();
    // An empty version leaves the label as the form file has it, untranslated and without a
    // number.
    if (!version.empty()) {
        VersionLabel->setVisible(true);
        // Each Translate call gets the widget's current text as its default, so the form file's
        // wording stays where no translation exists.
        VersionLabel->setText(
            Translate(QStringLiteral("VersionLabel.Caption"), VersionLabel->text()) +
            QLatin1Char(' ') + QString::fromStdString(version));
    }
    setWindowTitle(Translate(QStringLiteral("Caption"), windowTitle()));
    // The author's name follows the translated caption after a space, with the mail appended in
    // parentheses.
    AuthorLabel->setText(Translate(QStringLiteral("AuthorLabel.Caption"), AuthorLabel->text()) +
                         QLatin1Char(' ') + AuthorName + QLatin1Char('(') + AuthorMail +
                         QLatin1Char(')'));
    CommentLabel->setText(Translate(QStringLiteral("CommentLabel.Caption"), CommentLabel->text()));
    OKButton->setText(Translate(QStringLiteral("OKButton.Caption"), OKButton->text()));
    // The picture is the program's icon; a screen reader names it as the program.
    ProgramIcon->setAccessibleName(ProductLabel->text());

    // Labels take the size of their text, with their top-left corner kept.
    for (QLabel* label : {ProductLabel, VersionLabel, AuthorLabel, CommentLabel, SiteLabel})
        label->adjustSize();
}

void TCVNAboutForm::AuthorLabelClick() {
    OpenLink(QStringLiteral("mailto:") + AuthorMail);
}

void TCVNAboutForm::SiteLabelClick() {
    OpenLink(SiteAddress);
}

void TCVNAboutForm::AuthorLabelMouseEnter(QLabel* label) {
    // Used for both link labels: the hover colour is the dialog palette's Link role, and leaving
    // restores WindowText.
    SetTextColor(label, palette().color(QPalette::Link));
}

void TCVNAboutForm::AuthorLabelMouseLeave(QLabel* label) {
    SetTextColor(label, palette().color(QPalette::WindowText));
}

void TCVNAboutForm::keyPressEvent(QKeyEvent* event) {
    // OK is both the default and the cancel button.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        OKButton->click();
        break;
    default:
        TCVNBaseForm::keyPressEvent(event);
    }
}

bool TCVNAboutForm::eventFilter(QObject* watched, QEvent* event) {
    // Only labels are registered with this filter, so any other object goes to the base filter
    // untouched.
    auto* label = qobject_cast<QLabel*>(watched);
    if (label == nullptr)
        return TCVNBaseForm::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
        AuthorLabelMouseEnter(label);
        break;
    case QEvent::Leave:
        AuthorLabelMouseLeave(label);
        break;
    case QEvent::MouseButtonPress:
        // Taken here so that the release comes back to this label.
        return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    case QEvent::MouseButtonRelease: {
        // A click is a release of the left button over the label it was pressed on.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            label->rect().contains(mouse->position().toPoint())) {
            // Any watched label other than AuthorLabel is taken as SiteLabel, since only these two
            // are filtered.
            if (label == AuthorLabel)
                AuthorLabelClick();
            else
                SiteLabelClick();
        }
        break;
    }
    default:
        break;
    }
    // Enter, Leave and the release still go on to the base filter after being handled here.
    return TCVNBaseForm::eventFilter(watched, event);
}
