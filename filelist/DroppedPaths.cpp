/*
 * Expands given names into file names. Each folder is walked with ListFolderFiles, and names are
 * converted between QString and the walk's native strings in both directions.
 */
#include "filelist/DroppedPaths.h"

#include "filelist/FileNameBytes.h"

#include "sums/FolderFiles.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// The walk takes UTF-8 on Windows and the file system's bytes elsewhere.
std::string NativeName(const QString& name) {
#ifdef _WIN32
    return name.toStdString();
#else
    return BytesOfName(name);
#endif
}

QString NameOfNative(const std::string& name) {
#ifdef _WIN32
    return QString::fromStdString(name);
#else
    return NameOfBytes(name);
#endif
}

} // namespace

bool NamesFolder(const QStringList& names) {
    return std::any_of(names.begin(), names.end(),
                       [](const QString& name) { return QFileInfo(name).isDir(); });
}

TExpandedPaths ExpandedPaths(const QStringList& names) {
    TExpandedPaths expanded;
    for (const QString& name : names) {
        // Anything that is not a folder, including a name that does not exist, passes through
        // unchanged as a file.
        if (!QFileInfo(name).isDir()) {
            expanded.Files << name;
            continue;
        }
        const TFolderFiles listed = ListFolderFiles(NativeName(name));
        for (const std::string& file : listed.Files)
            expanded.Files << NameOfNative(file);
        // Only the count of skipped entries is kept, while each failure keeps its folder's name
        // for the Unreadable list.
        expanded.Skipped += static_cast<int>(listed.Skipped.size());
        for (const TFolderFiles::TFailure& failure : listed.Failures)
            expanded.Unreadable << NameOfNative(failure.Name);
    }
    return expanded;
}
