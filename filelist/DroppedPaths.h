#pragma once

#include <QStringList>

// What a drop, the Add dialog or the command line names, each folder replaced by the files below
// it in the order of their paths' bytes (see ListFolderFiles); the names stay in the order given.
struct TExpandedPaths {
    QStringList Files;
    int Skipped = 0;        // special files and links to folders passed over
    QStringList Unreadable; // folders that could not be read; the rest was listed
};

// Whether any name is a folder; one status query per name.
bool NamesFolder(const QStringList& names);

// Reads the folders from the disk: call it off the window thread. Runtime cost O(n log n) in the
// files below the folders.
TExpandedPaths ExpandedPaths(const QStringList& names);
