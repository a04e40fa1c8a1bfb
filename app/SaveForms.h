#pragma once

#include "filelist/FileList.h"

#include <QString>

#include <optional>
#include <vector>

class QFileDialog;

// The save of several algorithms: the Save dialog's file types offer its two forms, so that the
// choice is made where the name is, and the name proposed follows the type (CHECKSUMS for one
// list, the first algorithm's list name for one per algorithm). The texts are the types' words,
// translated; perAlgorithm holds %1 for the lists' names.
struct TSaveChoice {
    QString Name;
    TFileList::TSaveForm Form;
};
// Runs the dialog modally and gives its file types back as they were; none when it is cancelled.
std::optional<TSaveChoice> ExecSaveFormDialog(QFileDialog* dialog,
                                              const std::vector<TAlgorithm>& algorithms,
                                              const QString& oneList, const QString& perAlgorithm);
