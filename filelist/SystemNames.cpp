/*
 * Turns file names from the command line, file URLs and Qt's file dialogs into QStrings. On
 * Windows it uses Qt's conversions unchanged; elsewhere it builds each name from the system's
 * bytes through NameOfBytes. RecoveredName rebuilds a dialog name one path step at a time. Steps
 * without U+FFFD, or that exist as given, are kept as they are; every other step is swapped for
 * the one folder entry that decodes to the same text.
 */
#include "filelist/SystemNames.h"

#include "filelist/FileNameBytes.h"

#include <QCoreApplication>
#include <QUrl>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

#ifndef _WIN32
bool Exists(const std::string& path) {
    std::error_code error;
    // symlink_status makes a dangling link count as existing, and a failed query counts as not
    // existing.
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// The one entry of the folder whose name shows as `shown`; empty for none or several.
std::string EntryShownAs(const std::string& folder, const QString& shown) {
    std::error_code error;
    // An empty folder is the start of a relative name, so the current directory is listed.
    std::filesystem::directory_iterator entries(folder.empty() ? "." : folder, error);
    std::string found;
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().native();
        // Each entry name is decoded by Qt's UTF-8 conversion before comparing, so bytes that are
        // not UTF-8 show as U+FFFD, as they do in the dialog.
        if (QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) != shown)
            continue;
        // A second match makes the step ambiguous, so nothing is chosen.
        if (!found.empty())
            return {};
        found = name;
    }
    return found;
}
#endif

} // namespace

QStringList NamesOfArguments(int argc, const char* const* argv) {
#ifdef _WIN32
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return QCoreApplication::arguments().mid(1);
#else
    QStringList names;
    for (int i = 1; i < argc; ++i)
        names << NameOfBytes(argv[i]);
    return names;
#endif
}

QString NameOfFileUrl(const QUrl& url) {
#ifdef _WIN32
    return url.toLocalFile();
#else
    if (!url.isLocalFile())
        return url.toLocalFile();
    // The fully encoded path keeps the percent escapes, and decoding them gives back the raw bytes
    // rather than Qt's UTF-8 reading.
    return NameOfBytes(
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
#endif
}

QString RecoveredName(const QString& chosen) {
#ifdef _WIN32
    return chosen;
#else
    constexpr QChar Replacement(0xFFFD);
    if (!chosen.contains(Replacement) || Exists(BytesOfName(chosen)))
        return chosen;
    // An absolute name keeps its root, and skipping empty parts drops doubled separators.
    std::string path = chosen.startsWith(QLatin1Char('/')) ? "/" : "";
    for (const QString& part : chosen.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const std::string folder = path;
        if (!path.empty() && path.back() != '/')
            path += '/';
        const std::string asGiven = path + BytesOfName(part);
        if (!part.contains(Replacement) || Exists(asGiven)) {
            path = asGiven;
            continue;
        }
        const std::string entry = EntryShownAs(folder, part);
        // One step that cannot be matched makes the whole name come back unchanged.
        if (entry.empty())
            return chosen;
        path += entry;
    }
    return NameOfBytes(path);
#endif
}

QStringList RecoveredNames(const QStringList& chosen) {
    QStringList names;
    for (const QString& name : chosen)
        names << RecoveredName(name);
    return names;
}
