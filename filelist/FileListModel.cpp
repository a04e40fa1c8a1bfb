/*
 * Presents the owned TCVNInfo records as a flat Qt table model whose fixed columns are followed by
 * one column per extra digest algorithm. Alongside the rows it keeps two indexes that Append,
 * RemoveRows and Clear update together: the set of claimed path keys that stops a file being
 * listed twice, and counts of path endings by hash that DistinctName reads to decide how many
 * folders a shown name needs. Changes of status, number or name are announced by explicit
 * dataChanged calls rather than by the setters, so a caller batches them over many rows.
 */
#include "filelist/FileListModel.h"

#include "filelist/AsciiCase.h"
#include "filelist/FileNameBytes.h"
#include "filelist/ListedPath.h"

#include <QDir>

#include <algorithm>
#include <iterator>
#include <utility>

// One caption per fixed column, indexed by TColumn; the hidden row-caption column has an empty
// one.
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

QModelIndex TFileListModel::index(int row, int column, const QModelIndex& parent) const {
    const auto columns = static_cast<int>(ColumnCount + FExtra.size());
    // Checks bounds directly, so any out-of-range or child request gets an invalid index.
    return !parent.isValid() && row >= 0 && row < Count() && column >= 0 && column < columns
               ? createIndex(row, column)
               : QModelIndex();
}

Qt::ItemFlags TFileListModel::flags(const QModelIndex& index) const {
    // An index from another model gets no flags.
    return index.isValid() && index.model() == this
               ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren
               : Qt::NoItemFlags;
}

QVariant TFileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= Count())
        return {};
    // Alignment is answered before the record is looked up, so it holds for every valid row.
    if (role == Qt::TextAlignmentRole && index.column() == NumberColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    const TCVNInfo* info = Info(index.row());
    if (info == nullptr)
        return {};
    if (role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole) {
        switch (index.column()) {
        case FileNameColumn:
            return QDir::toNativeSeparators(ShownName(info->FileName));
        case StatusColumn:
            // The window's hint takes precedence; only when it gives none does a failed row fall
            // back to its reason.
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
                // An empty digest gives no tooltip at all rather than an empty one.
                return digest.isEmpty() ? QVariant() : digest;
            }
            return {};
        }
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case RowCaptionColumn:
        // The hidden column holds the bare file name, without folders, for screen readers.
        return ReadableName(ShownName(FileNameOnly(info->FileName)));
    case NumberColumn:
        // Rows are numbered from 1.
        return QString::number(index.row() + 1);
    case FileNameColumn:
        return ReadableName(ShownName(DistinctName(info->FileName)));
    case StatusColumn:
        return FStatusText ? FStatusText(*info) : QString();
    default:
        if (const auto algorithm = AlgorithmOfColumn(index.column()))
            return ShownDigest(index.row(), *algorithm);
        return QString();
    }
}

void TFileListModel::ShowDigests(TAlgorithm algorithm, bool lowerCase) {
    // Emits nothing; the view sees the new algorithm and case only after a following
    // StatusesChanged.
    FShownAlgorithm = algorithm;
    FLowerCase = lowerCase;
}

QString TFileListModel::ShownDigest(int row) const {
    return ShownDigest(row, FShownAlgorithm);
}

QString TFileListModel::ShownDigest(int row, TAlgorithm algorithm) const {
    const TCVNInfo* info = Info(row);
    // A digest whose file is being looked at may be stale: not shown until the answer.
    if (info == nullptr || info->CheckTicket != 0)
        return {};
    const QString& digest = info->Digests[algorithm];
    return FLowerCase ? AsciiLowerCase(digest) : digest;
}

void TFileListModel::ShowExtraDigests(const std::vector<TAlgorithm>& algorithms) {
    // An unchanged list emits no column signals, so views keep their selection.
    if (algorithms == FExtra)
        return;
    // The old extra columns are all removed before the new ones are inserted, both starting at
    // ColumnCount, so each step reports a consistent column count.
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
    // ColumnCount is DigestColumn plus one, so the first column after the digest column maps to
    // FExtra[0].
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
    // Only the fixed columns' captions can be set; extra columns always take their algorithm's
    // title.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    FCaptions[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

bool TFileListModel::Claim(const QString& fileName) {
    // Returns true only when the key was new, so claiming the same file twice fails the second
    // time.
    const qsizetype before = FListedNames.size();
    FListedNames.insert(ListedPathKey(fileName));
    return FListedNames.size() != before;
}

void TFileListModel::Append(std::vector<std::unique_ptr<TCVNInfo>> records) {
    if (records.empty())
        return;
    bool shared = false;
    for (const std::unique_ptr<TCVNInfo>& record : records)
        shared = CountEndings(*record, +1) || shared;
    // Endings are counted before the insert, so new rows already show their distinct names;
    // NamesChanged afterwards updates existing rows whose names just became shared.
    beginInsertRows({}, Count(), Count() + static_cast<int>(records.size()) - 1);
    FRows.insert(FRows.end(), std::make_move_iterator(records.begin()),
                 std::make_move_iterator(records.end()));
    endInsertRows();
    if (shared)
        NamesChanged();
}

void TFileListModel::RemoveRows(int first, int count) {
    if (count <= 0)
        return;
    beginRemoveRows({}, first, first + count - 1);
    const auto begin = FRows.begin() + first;
    bool shared = false;
    for (auto row = begin; row != begin + count; ++row) {
        // Frees the name so that the same file can be claimed and listed again.
        FListedNames.remove(ListedPathKey((*row)->FileName));
        shared = CountEndings(**row, -1) || shared;
    }
    FRows.erase(begin, begin + count);
    endRemoveRows();
    if (shared)
        NamesChanged();
}

void TFileListModel::Clear() {
    beginResetModel();
    FRows.clear();
    FListedNames.clear();
    // All three structures are reset together, since the name set and ending counts describe
    // exactly the current rows.
    FEndings.clear();
    endResetModel();
}

int TFileListModel::RowAtOrAfterId(TRowId id) const {
    // A binary search, valid only because identities ascend in row order, as Append requires.
    return static_cast<int>(std::lower_bound(FRows.begin(), FRows.end(), id,
                                             [](const std::unique_ptr<TCVNInfo>& info, TRowId key) {
                                                 return info->Id < key;
                                             }) -
                            FRows.begin());
}

int TFileListModel::RowOfId(TRowId id) const {
    const int row = RowAtOrAfterId(id);
    // A removed identity leaves lower_bound on the next row, whose differing Id yields -1.
    return row < Count() && Info(row)->Id == id ? row : -1;
}

void TFileListModel::StatusesChanged(int first, int last) {
    // Spans from the status column to the last column, so digest and extra digest cells refresh
    // with the statuses.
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

namespace {

// Most folders a shown name adds to tell rows apart; DistinctName falls back to the whole path
// beyond this.
constexpr int MostFolders = 2;

bool IsSeparator(QChar c) {
#ifdef _WIN32
    // On Windows a drive colon also ends a name, so "C:x.txt" ends in "x.txt".
    return c == u'\\' || c == u'/' || c == u':';
#else
    return c == u'/';
#endif
}

// The path's last name with up to `folders` of the folders above it; the whole path when it has
// fewer.
QStringView PathEnding(QStringView path, int folders) {
    // Each round walks back to the next separator; for "/home/a/x.txt" folders 0 gives "x.txt" and
    // folders 1 gives "a/x.txt". With no separator left the whole path is returned.
    qsizetype cut = path.size();
    for (int names = 0; names <= folders; ++names) {
        do
            --cut;
        while (cut >= 0 && !IsSeparator(path[cut]));
        if (cut < 0)
            return path;
    }
    return path.sliced(cut + 1);
}

} // namespace

bool TFileListModel::CountEndings(const TCVNInfo& info, int change) {
    bool shared = false;
    // Each row counts its endings with 0, 1 and 2 folders, the same endings DistinctName looks up.
    for (int folders = 0; folders <= MostFolders; ++folders) {
        const QStringView ending = PathEnding(info.FileName, folders);
        const std::size_t key = qHash(ending);
        int& rows = FEndings[key];
        rows += change;
        // 1 -> 2 and 2 -> 1 change how the other row shows.
        shared = shared || rows + (change > 0 ? 0 : 1) == 2;
        // Zero entries are dropped so the hash holds only endings in use.
        if (rows == 0)
            FEndings.remove(key);
        // Once the ending is the whole path, longer endings would be the same string and would be
        // counted twice.
        if (ending.size() == info.FileName.size())
            break;
    }
    return shared;
}

void TFileListModel::NamesChanged() {
    if (Count() > 0)
        emit dataChanged(index(0, FileNameColumn), index(Count() - 1, FileNameColumn),
                         {Qt::DisplayRole});
}

// Picks the shortest ending held by at most one row. For rows a/x.txt and b/x.txt, "x.txt" counts
// 2, so "a/x.txt" (count 1) is shown.
QString TFileListModel::DistinctName(const QString& path) const {
    for (int folders = 0; folders <= MostFolders; ++folders) {
        const QStringView ending = PathEnding(path, folders);
        if (FEndings.value(qHash(ending)) <= 1 || ending.size() == path.size())
            return QDir::toNativeSeparators(ending.toString());
    }
    // Reached when even the ending with two folders is shared.
    return QDir::toNativeSeparators(path);
}

QString ReadableName(const QString& name) {
    const bool control = std::any_of(name.begin(), name.end(), [](QChar c) {
        return c.unicode() < 0x20 || c.unicode() == 0x7F;
    });
    // Names without control characters are returned untouched, so their backslashes are not
    // doubled.
    if (!control)
        return name;
    QString shown;
    shown.reserve(name.size() + 8);
    for (const QChar c : name) {
        if (c == u'\\')
            shown += QStringLiteral("\\\\");
        else if (c == u'\n')
            shown += QStringLiteral("\\n");
        else if (c == u'\r')
            shown += QStringLiteral("\\r");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

QString FileNameOnly(const QString& path) {
#ifdef _WIN32
    const qsizetype cut =
        std::max({path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'), path.lastIndexOf(u':')});
#else
    const qsizetype cut = path.lastIndexOf(u'/');
#endif
    // lastIndexOf gives -1 when there is no separator, so mid(0) returns the whole name.
    return path.mid(cut + 1);
}
