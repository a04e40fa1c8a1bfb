#pragma once

#include <QStyledItemDelegate>

// Draws the file list's cells: a digest (the digest column's and those after it) too long for its
// column loses its middle, so that both
// ends, the parts people compare, stay in view; and while the list has the focus, a dotted frame
// marks the current row, which the keyboard moves and acts on, selected or not.
class TFileListDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    TFileListDelegate(int digestColumn, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    const int FDigestColumn;
};
