#pragma once

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

// Settings in a folder of their own for as long as the sandbox lives, so that no test sees what
// another one (or the user) saved. Made in each test's init().
class TSettingsSandbox {
public:
    TSettingsSandbox() {
        QCoreApplication::setOrganizationName(QStringLiteral("CorvanthTest"));
        QCoreApplication::setApplicationName(QStringLiteral("Corvanth"));
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, FDir.path());
    }

    // The file the window's settings go to.
    static QString FileName() { return QSettings().fileName(); }

private:
    QTemporaryDir FDir;
};
