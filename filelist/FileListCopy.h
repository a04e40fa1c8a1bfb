#pragma once

#include <QList>
#include <QString>

// A row of the file list as its copy commands see it: the listed path and the digest of the chosen
// algorithm in the chosen case (empty while it is missing).
struct TCopiedRow {
    QString FileName;
    QString Digest;
};

// The digests, one per line, each line ended by "\n"; rows without a digest are left out.
QString DigestLines(const QList<TCopiedRow>& rows);

// "DIGEST  NAME" lines, NAME the full path, in the format and escaping of the coreutils tools
// (their check mode reads them back), each ended by "\n"; rows without a digest are left out,
// and so are rows whose name is not text (bytes that are not UTF-8, see FileNameBytes.h), which
// no text can carry: saving their checksums writes them. Names go as UTF-8, the coreutils'
// encoding of names on every system.
QString ChecksumLines(const QList<TCopiedRow>& rows);

// How many of the rows ChecksumLines (lines true) or DigestLines leaves out.
qsizetype RowsLeftOut(const QList<TCopiedRow>& rows, bool lines);
