#include "filelist/FileListCopy.h"

#include "sums/SumLine.h"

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
        if (!row.Digest.isEmpty())
            text.append(SumLine(row.Digest.toStdString(), row.FileName.toUtf8().toStdString()))
                .append(1, '\n');
    return QString::fromStdString(text);
}
