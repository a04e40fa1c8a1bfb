/*
 * Runs a save dialog whose two file types stand for one checksum list or one list per algorithm,
 * and reports the chosen name and form. The dialog's types and its detail option are swapped in
 * for the run and restored afterwards. While it runs, a connection proposes the matching file name
 * whenever the user changes the type.
 */
#include "app/SaveForms.h"

#include <QFileDialog>
#include <QStringList>

std::optional<TSaveChoice> ExecSaveFormDialog(QFileDialog* dialog,
                                              const std::vector<TAlgorithm>& algorithms,
                                              const QString& oneList, const QString& perAlgorithm) {
    QStringList names;
    for (TAlgorithm algorithm : algorithms)
        names << ListNameOf(algorithm);
    // The per-algorithm type's label names every list it would write, joined with commas.
    const QString perAlgorithmType = perAlgorithm.arg(names.join(QStringLiteral(", ")));
    // The type comes back with its pattern or, where the dialog hides it, without.
    const auto isPerAlgorithm = [perAlgorithmType](const QString& type) {
        // The comparison is by prefix, since the selected filter may come back with or without "
        // (*)".
        return type.startsWith(perAlgorithmType);
    };
    const QStringList typesBefore = dialog->nameFilters();
    const bool detailsHidden = dialog->testOption(QFileDialog::HideNameFilterDetails);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setNameFilters(
        {oneList + QStringLiteral(" (*)"), perAlgorithmType + QStringLiteral(" (*)")});
    dialog->selectFile(QStringLiteral("CHECKSUMS"));
    const QMetaObject::Connection proposing = QObject::connect(
        dialog, &QFileDialog::filterSelected, dialog,
        [dialog, isPerAlgorithm, names](const QString& type) {
            dialog->selectFile(isPerAlgorithm(type) ? names.first() : QStringLiteral("CHECKSUMS"));
        });
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // Disconnected so that later uses of the same dialog do not keep proposing names.
    QObject::disconnect(proposing);
    // The form is read even on cancel, and before the filters are restored, since restoring them
    // changes the selected filter.
    const TFileList::TSaveForm form = isPerAlgorithm(dialog->selectedNameFilter())
                                          ? TFileList::ListPerAlgorithm
                                          : TFileList::OneList;
    dialog->setNameFilters(typesBefore);
    dialog->setOption(QFileDialog::HideNameFilterDetails, detailsHidden);
    // An accepted dialog with no selected file is treated like a cancel.
    if (!accepted || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    return TSaveChoice{dialog->selectedFiles().first(), form};
}
