#pragma once

#include "i18n/frmCVNBase.h"

class QTextBrowser;

// The user's page shipped with the program, read from the program's resources (so it is there
// offline, in every package), in a window of its own beside the main one. Links to other pages
// of the web open in the system's browser.
class TCVNHelpForm : public TCVNBaseForm {
    Q_OBJECT

public:
    explicit TCVNHelpForm(QWidget* parent = nullptr);

    // Shows the named page of the program's help (":/help/<name>"), or the English page when
    // there is no such page (a language file may name one this build lacks).
    void ShowPage(const QString& name);

    QTextBrowser* PageBrowser;
};
