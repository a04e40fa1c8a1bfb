#pragma once

#include <QString>
#include <QStringList>

class QUrl;

// File names as they enter the window from outside: the command line, a drop, Qt's file dialogs.
// Each keeps the system's bytes (see NameOfBytes) where Qt's own conversion would turn bytes that
// are not UTF-8 into U+FFFD and lose the file.

// The arguments after the program's name, as the system gave them; on Windows, where they are
// UTF-16 already, Qt's. Call after QApplication has taken its own options out of argv.
QStringList NamesOfArguments(int argc, const char* const* argv);

// A local file URL's path with its percent-encoded bytes kept.
QString NameOfFileUrl(const QUrl& url);

// A name chosen in one of Qt's file dialogs, which show and return bytes that are not UTF-8 as
// U+FFFD: when the name does not exist as given, each folder and name in it that holds U+FFFD is
// matched with the one entry of its folder that shows alike. Unchanged when nothing or more than
// one entry matches. Runtime cost: one status query per name; a folder listing per name that
// holds U+FFFD.
QString RecoveredName(const QString& chosen);
QStringList RecoveredNames(const QStringList& chosen);
