/*
 * Builds the key that tells two listed names apart: the absolute, cleaned path, with letters
 * upper-cased on Windows.
 */
#include "filelist/ListedPath.h"

#include "filelist/AsciiCase.h"

#include <QDir>

QString ListedPathKey(const QString& path) {
    const QString cleaned = QDir::cleanPath(QDir().absoluteFilePath(path));
#ifdef _WIN32
    return AsciiUpperCase(cleaned);
#else
    return cleaned;
#endif
}
