#include "app/FileListDelegate.h"

TFileListDelegate::TFileListDelegate(int digestColumn, QObject* parent)
    : QStyledItemDelegate(parent), FDigestColumn(digestColumn) {}

void TFileListDelegate::initStyleOption(QStyleOptionViewItem* option,
                                        const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() == FDigestColumn)
        option->textElideMode = Qt::ElideMiddle;
}
