#pragma once

#include "filelist/CVNInfo.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The rows of the file list, one TCVNInfo each, in list order; the model owns the records. Used
// on the window thread only. Number and file-name columns are derived from the row and its
// record; the status column asks the window for the record's text; the digest column shows the
// digest of one algorithm in one case, as the window chooses, and the extra digest columns after
// it those of further algorithms, titled by the algorithm table. The name's tooltip is the full
// path, a digest's the whole digest, a failed status's the reason. A name that other rows share
// shows as many of its folders as tell it apart (up to two, else its whole path), and control
// characters in names show escaped. For screen readers, which get no tooltips, the hidden first
// column holds the name, and the tooltips are the cells' accessible descriptions.
class TFileListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum TColumn {
        RowCaptionColumn,
        NumberColumn,
        FileNameColumn,
        StatusColumn,
        DigestColumn,
        // The extra digest columns follow: columnCount() counts them too.
        ColumnCount
    };
    explicit TFileListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // A tree view asks these of every row whenever rows come: without the base's chain of
    // virtual calls.
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;

    // The status column's text of the record; empty until the window gives its texts.
    void SetStatusText(std::function<QString(const TCVNInfo&)> statusText) {
        FStatusText = std::move(statusText);
    }
    // The status column's tooltip, when the window has one for the record; else a failed
    // status's reason.
    void SetStatusHint(std::function<QString(const TCVNInfo&)> statusHint) {
        FStatusHint = std::move(statusHint);
    }

    int Count() const { return static_cast<int>(FRows.size()); }
    TCVNInfo* Info(int row) const { return FRows[static_cast<std::size_t>(row)].get(); }
    // The row of the record with this identity, or -1 once it is gone. Cost O(log rows): the
    // identities grow with the rows' order.
    int RowOfId(TRowId id) const;
    // The first row whose identity is this one or greater; Count() when none. Cost O(log rows).
    int RowAtOrAfterId(TRowId id) const;

    // Takes the name for a row about to be appended, unless a listed or claimed name is the same
    // file by ListedPathKey.
    bool Claim(const QString& fileName);
    // Appends the records, with their claimed names and growing identities, as new rows at the
    // end, in one step.
    void Append(std::vector<std::unique_ptr<TCVNInfo>> records);
    // Removes the rows with their records, and frees their names.
    void RemoveRows(int first, int count);
    void Clear();

    // The digests the digest column shows: those of the algorithm, in lower or upper case.
    // The view learns of it with the next StatusesChanged(), which a change of algorithm makes
    // anyway: a list of many rows is told once.
    void ShowDigests(TAlgorithm algorithm, bool lowerCase);
    // The row's digest as the digest column shows it; empty while it is missing.
    QString ShownDigest(int row) const;
    // The row's digest of the algorithm in the shown case; empty while it is missing.
    QString ShownDigest(int row, TAlgorithm algorithm) const;

    // The extra digest columns, one per algorithm in this order, after DigestColumn. Columns are
    // removed and inserted, so a view keeps its rows, but a selection of whole rows must be made
    // again to cover the new columns.
    void ShowExtraDigests(const std::vector<TAlgorithm>& algorithms);
    const std::vector<TAlgorithm>& ExtraDigests() const { return FExtra; }
    // The algorithm whose digests the column shows (the digest column's or an extra one's); none
    // for the other columns.
    std::optional<TAlgorithm> AlgorithmOfColumn(int column) const;

    // The status texts (and with them the digests) or the numbers are to be shown anew.
    void StatusesChanged(int first, int last);
    void StatusesChanged();
    void NumbersChanged();

private:
    std::function<QString(const TCVNInfo&)> FStatusText;
    std::function<QString(const TCVNInfo&)> FStatusHint;
    QStringList FCaptions;
    TAlgorithm FShownAlgorithm = TAlgorithm::MD5;
    bool FLowerCase = false;
    std::vector<TAlgorithm> FExtra;
    std::vector<std::unique_ptr<TCVNInfo>> FRows;
    // The ListedPathKey of every listed and claimed name.
    QSet<QString> FListedNames;
    // How many rows end in each name, and in each name with one and with two of its folders, by
    // the ending's hash (a long list holds millions): endings of one hash count together, which
    // at worst shows a name with more of its folders than it needs.
    QHash<std::size_t, int> FEndings;
    // Counts the rows' endings up (+1) or down (-1); true when a name shared by several rows
    // came or went, so that other rows' names change.
    bool CountEndings(const TCVNInfo& info, int change);
    void NamesChanged();
    // The end of the path that tells the row apart from the others.
    QString DistinctName(const QString& path) const;
};

// The name as one line of text: control characters escaped as checksum lines write them (\\, \n,
// \r) and others as \xHH, with every backslash doubled then; a name without them as it is.
QString ReadableName(const QString& name);

// The file name without its directory.
QString FileNameOnly(const QString& path);
