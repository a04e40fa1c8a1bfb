#pragma once

#include <QString>

// The key that tells whether two names of the file list are the same file: the absolute path
// with "." and ".." steps and doubled separators taken out, compared as the file system compares
// names: on Windows with the ASCII letters folded to upper case, elsewhere exactly, so that
// "a.txt" and "A.TXT" of one folder are two files there. Nothing is looked up on disk: links
// are not followed, so a link to a listed file may be listed again under its own name.
QString ListedPathKey(const QString& path);
