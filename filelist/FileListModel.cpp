#include "filelist/FileListModel.h"

#include "filelist/AsciiCase.h"
#include "filelist/FileNameBytes.h"
#include "filelist/ListedPath.h"

#include <QDir>

#include <algorithm>
#include <iterator>
#include <utility>

TFileListModel::TFileListModel(QObject* parent)
    : QAbstractTableModel(parent),
      FCaptions({QString(), QStringLiteral("#"), QStringLiteral("Filename"),
                 QStringLiteral("Status"), QStringLiteral("Hash")}) {}

int TFileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count();
}

int TFileListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount + static_cast<int>(FExtra.size());
}

QVariant TFileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= Count())
        return {};
    if (role == Qt::TextAlignmentRole && index.column() == NumberColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    const TCVNInfo* info = Info(index.row());
    if (info == nullptr)
        return {};
    if (role == Qt::ToolTipRole) {
        switch (index.column()) {
        case FileNameColumn:
            return QDir::toNativeSeparators(ShownName(info->FileName));
        case StatusColumn:
            if (FStatusHint)
                if (const QString hint = FStatusHint(*info); !hint.isEmpty())
                    return hint;
            // Why the row failed, in the words corvanth-sum uses.
            return info->Status == TCVNInfo::StatusFailed && !info->FailureReason.isEmpty()
                       ? QVariant(info->FailureReason)
                       : QVariant();
        default:
            if (const auto algorithm = AlgorithmOfColumn(index.column())) {
                const QString digest = ShownDigest(index.row(), *algorithm);
                return digest.isEmpty() ? QVariant() : digest;
            }
            return {};
        }
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case NumberColumn:
        return QString::number(index.row() + 1);
    case FileNameColumn:
        return ShownName(FileNameOnly(info->FileName));
    case StatusColumn:
        return FStatusText ? FStatusText(*info) : QString();
    default:
        if (const auto algorithm = AlgorithmOfColumn(index.column()))
            return ShownDigest(index.row(), *algorithm);
        return QString();
    }
}

void TFileListModel::ShowDigests(TAlgorithm algorithm, bool lowerCase) {
    FShownAlgorithm = algorithm;
    FLowerCase = lowerCase;
}

QString TFileListModel::ShownDigest(int row) const {
    return ShownDigest(row, FShownAlgorithm);
}

QString TFileListModel::ShownDigest(int row, TAlgorithm algorithm) const {
    TCVNInfo* info = Info(row);
    if (info == nullptr)
        return {};
    const QString& digest = info->Digests[algorithm];
    return FLowerCase ? AsciiLowerCase(digest) : digest;
}

void TFileListModel::ShowExtraDigests(const std::vector<TAlgorithm>& algorithms) {
    if (algorithms == FExtra)
        return;
    if (!FExtra.empty()) {
        beginRemoveColumns({}, ColumnCount, ColumnCount + static_cast<int>(FExtra.size()) - 1);
        FExtra.clear();
        endRemoveColumns();
    }
    if (!algorithms.empty()) {
        beginInsertColumns({}, ColumnCount, ColumnCount + static_cast<int>(algorithms.size()) - 1);
        FExtra = algorithms;
        endInsertColumns();
    }
}

std::optional<TAlgorithm> TFileListModel::AlgorithmOfColumn(int column) const {
    if (column == DigestColumn)
        return FShownAlgorithm;
    if (column > DigestColumn && column < columnCount())
        return FExtra[static_cast<std::size_t>(column - ColumnCount)];
    return std::nullopt;
}

QVariant TFileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return section < ColumnCount ? FCaptions[section]
                                     : QString::fromUtf8(InfoOf(*AlgorithmOfColumn(section)).Title);
    if (role == Qt::TextAlignmentRole && section == NumberColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

bool TFileListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                   int role) {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    FCaptions[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

bool TFileListModel::Claim(const QString& fileName) {
    const qsizetype before = FListedNames.size();
    FListedNames.insert(ListedPathKey(fileName));
    return FListedNames.size() != before;
}

void TFileListModel::Append(std::vector<std::unique_ptr<TCVNInfo>> records) {
    if (records.empty())
        return;
    beginInsertRows({}, Count(), Count() + static_cast<int>(records.size()) - 1);
    FRows.insert(FRows.end(), std::make_move_iterator(records.begin()),
                 std::make_move_iterator(records.end()));
    endInsertRows();
}

void TFileListModel::RemoveRows(int first, int count) {
    if (count <= 0)
        return;
    beginRemoveRows({}, first, first + count - 1);
    const auto begin = FRows.begin() + first;
    for (auto row = begin; row != begin + count; ++row)
        FListedNames.remove(ListedPathKey((*row)->FileName));
    FRows.erase(begin, begin + count);
    endRemoveRows();
}

void TFileListModel::Clear() {
    beginResetModel();
    FRows.clear();
    FListedNames.clear();
    endResetModel();
}

int TFileListModel::RowOfId(TRowId id) const {
    const auto found = std::lower_bound(
        FRows.begin(), FRows.end(), id,
        [](const std::unique_ptr<TCVNInfo>& info, TRowId key) { return info->Id < key; });
    return found != FRows.end() && (*found)->Id == id ? static_cast<int>(found - FRows.begin())
                                                      : -1;
}

void TFileListModel::StatusesChanged(int first, int last) {
    emit dataChanged(index(first, StatusColumn), index(last, columnCount() - 1),
                     {Qt::DisplayRole, Qt::ToolTipRole});
}

void TFileListModel::StatusesChanged() {
    if (Count() > 0)
        StatusesChanged(0, Count() - 1);
}

void TFileListModel::NumbersChanged() {
    if (Count() > 0)
        emit dataChanged(index(0, NumberColumn), index(Count() - 1, NumberColumn),
                         {Qt::DisplayRole});
}

QString FileNameOnly(const QString& path) {
#ifdef _WIN32
    const qsizetype cut =
        std::max({path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'), path.lastIndexOf(u':')});
#else
    const qsizetype cut = path.lastIndexOf(u'/');
#endif
    return path.mid(cut + 1);
}
