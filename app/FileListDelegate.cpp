/*
 * Paints the list cells through the default style, then adds a dotted frame to the current row
 * while the view has the focus, and middle-elides text from the digest column onward. The frame is
 * drawn cell by cell: top and bottom edges on each cell, the left edge only on column 0 and the
 * right only on the last column, so together they outline the whole row.
 */
#include "app/FileListDelegate.h"

#include <QAbstractItemView>
#include <QPainter>

TFileListDelegate::TFileListDelegate(int digestColumn, QObject* parent)
    : QStyledItemDelegate(parent), FDigestColumn(digestColumn) {}

void TFileListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // Only item views get the frame; anything else paints plain cells.
    if (view == nullptr || !view->hasFocus() || view->currentIndex().row() != index.row())
        return;
    // The style's own focus frame shows only after keys moved the focus, and not at all in some
    // styles; this one always does.
    painter->save();
    QPen pen(option.palette.color(
        (option.state & QStyle::State_Selected) != 0 ? QPalette::HighlightedText : QPalette::Text));
    pen.setStyle(Qt::DotLine);
    painter->setPen(pen);
    // The right and bottom lines are drawn one pixel inside the cell's right and bottom edges.
    const QRect cell = option.rect.adjusted(0, 0, -1, -1);
    painter->drawLine(cell.topLeft(), cell.topRight());
    painter->drawLine(cell.bottomLeft(), cell.bottomRight());
    if (index.column() == 0)
        painter->drawLine(cell.topLeft(), cell.bottomLeft());
    if (index.column() == index.model()->columnCount() - 1)
        painter->drawLine(cell.topRight(), cell.bottomRight());
    painter->restore();
}

void TFileListDelegate::initStyleOption(QStyleOptionViewItem* option,
                                        const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // Columns before FDigestColumn keep the style's default elision.
    if (index.column() >= FDigestColumn)
        option->textElideMode = Qt::ElideMiddle;
}
