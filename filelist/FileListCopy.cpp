/*
 * Turns the file list's copied rows into clipboard text, either tab-separated digest lines or
 * coreutils-style checksum lines. Both formats skip rows whose digests are incomplete, and
 * RowsLeftOut counts the skipped rows by the same tests, so a caller can report how many were
 * dropped.
 */
#include "filelist/FileListCopy.h"

#include "filelist/FileNameBytes.h"

#include "sums/SumAlgorithms.h"
#include "sums/SumLine.h"

#include <algorithm>

namespace {

// A row is complete only when it has at least one digest and none of them is empty, so a row with
// no digests at all is left out too.
bool Complete(const TCopiedRow& row) {
    return !row.Digests.isEmpty() &&
           std::none_of(row.Digests.begin(), row.Digests.end(),
                        [](const QString& digest) { return digest.isEmpty(); });
}

} // namespace

QString DigestLines(const QList<TCopiedRow>& rows) {
    QString text;
    for (const TCopiedRow& row : rows)
        if (Complete(row))
            text += row.Digests.join(u'\t') + u'\n';
    return text;
}

QString ChecksumLines(const QList<TCopiedRow>& rows, const std::vector<TAlgorithm>& algorithms) {
    std::string text;
    for (const TCopiedRow& row : rows) {
        if (!Complete(row) || !NameIsText(row.FileName))
            continue;
        const std::string name = BytesOfName(row.FileName);
        // Bounded by both sizes: a row with fewer digests than algorithms writes only the lines it
        // has digests for, and digests past the algorithms are ignored.
        for (std::size_t i = 0; i < algorithms.size() && i < std::size_t(row.Digests.size()); ++i) {
            // Bits may be shorter than Digests; a missing entry means the default length, 0.
            const int bits = i < row.Bits.size() ? row.Bits[i] : 0;
            TSumLineStyle style;
            // A plain line is read as the default algorithm of its digest's length, at its
            // default length: XXH3's 16 digits would come back as XXH64, BLAKE3's 64 as SHA-256.
            if (algorithms.size() > 1 || bits != 0 ||
                AlgorithmOfDigestLength(DigestTextLength(algorithms[i])) != algorithms[i])
                style.Tag = SumTag(algorithms[i], bits);
            text.append(SumLine(row.Digests[qsizetype(i)].toStdString(), name, style))
                .append(1, '\n');
        }
    }
    return QString::fromStdString(text);
}

qsizetype RowsLeftOut(const QList<TCopiedRow>& rows, bool lines) {
    return std::count_if(rows.begin(), rows.end(), [lines](const TCopiedRow& row) {
        // With lines true a name that is not text is counted too, matching ChecksumLines' skip;
        // DigestLines writes no names, so only completeness counts there.
        return !Complete(row) || (lines && !NameIsText(row.FileName));
    });
}
