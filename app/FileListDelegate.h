#pragma once

#include <QStyledItemDelegate>

// Draws the file list's cells: a digest too long for its column loses its middle, so that both
// ends, the parts people compare, stay in view.
class TFileListDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    TFileListDelegate(int digestColumn, QObject* parent);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    const int FDigestColumn;
};
