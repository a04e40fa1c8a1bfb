/*
 * Shows help pages from the program's resources in a separate window filled by one text browser,
 * with ShowPage choosing the page and falling back to the English one.
 */
#include "app/HelpWindow.h"

#include <QFile>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString HelpFolder = QStringLiteral(":/help/");
const QString EnglishPage = QStringLiteral("help.html");

} // namespace

TCVNHelpForm::TCVNHelpForm(QWidget* parent) : TCVNBaseForm(parent, Qt::Window) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(Translate(QStringLiteral("Caption"), QStringLiteral("Corvanth Help")));
    PageBrowser = new QTextBrowser(this);
    PageBrowser->setObjectName(QStringLiteral("PageBrowser"));
    // Web links go to the system browser instead of loading in the widget.
    PageBrowser->setOpenExternalLinks(true);
    PageBrowser->setAccessibleName(windowTitle());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageBrowser);
    resize(640, 560);
}

void TCVNHelpForm::ShowPage(const QString& name) {
    // Only a plain file name of the help folder: a language file cannot point elsewhere.
    const bool plain = !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
    // For example, an existing "help.de.html" gives ":/help/help.de.html", while "../x.html" or a
    // name with no resource gives ":/help/help.html".
    const QString page =
        plain && QFile::exists(HelpFolder + name) ? HelpFolder + name : HelpFolder + EnglishPage;
    // Putting "qrc" before ":/help/..." forms the qrc: URL Qt uses for resources.
    PageBrowser->setSource(QUrl(QStringLiteral("qrc") + page));
}
