#include "app/frmCVNMain.h"
#include "filelist/SystemNames.h"
#include "i18n/unitCVNLanguages.h"

#include <QApplication>

#include <memory>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // Where the settings are kept; set here only, so that tests keep theirs elsewhere.
    QApplication::setOrganizationName(QStringLiteral("Corvanth"));
    QApplication::setApplicationName(QStringLiteral("Corvanth"));
    // In place before any window translates itself, Qt's own dialogs included.
    LoadLanguageFile();

    auto mainForm = std::make_unique<TCVNMainForm>();
    mainForm->show();
    // Files and folders named on the command line are added as if dropped, with their names'
    // bytes kept.
    const QStringList paths = NamesOfArguments(argc, argv);
    if (!paths.isEmpty())
        mainForm->AddPaths(paths);
    const int result = QApplication::exec();

    // The language file goes first, then the window, then the application object.
    ReleaseLanguageFile();
    mainForm.reset();
    return result;
}
