#include "filelist/FileListCopy.h"

#include "filelist/FileNameBytes.h"

#include "sums/SumLine.h"

#include <algorithm>

QString DigestLines(const QList<TCopiedRow>& rows) {
    QString text;
    for (const TCopiedRow& row : rows)
        if (!row.Digest.isEmpty())
            text += row.Digest + u'\n';
    return text;
}

QString ChecksumLines(const QList<TCopiedRow>& rows) {
    std::string text;
    for (const TCopiedRow& row : rows)
        if (!row.Digest.isEmpty() && NameIsText(row.FileName))
            text.append(SumLine(row.Digest.toStdString(), BytesOfName(row.FileName)))
                .append(1, '\n');
    return QString::fromStdString(text);
}

qsizetype RowsLeftOut(const QList<TCopiedRow>& rows, bool lines) {
    return std::count_if(rows.begin(), rows.end(), [lines](const TCopiedRow& row) {
        return row.Digest.isEmpty() || (lines && !NameIsText(row.FileName));
    });
}
