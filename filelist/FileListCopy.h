#pragma once

#include "hash/Algorithm.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// A row of the file list as its copy commands see it: the listed path and its shown digests in
// the chosen case, one per shown algorithm in the columns' order (empty while missing).
struct TCopiedRow {
    QString FileName;
    QStringList Digests;
    // The digests' lengths in bits where one is not its algorithm's default (a row verifying a
    // b2sum -l 256 line), 0 or left out for the default.
    std::vector<int> Bits = {};
};

// A line per row: its digests, separated by tabs (a spreadsheet takes each into a column of its
// own), the line ended by "\n"; rows missing a digest are left out.
QString DigestLines(const QList<TCopiedRow>& rows);

// Checksum lines with NAME the full path, in the format and escaping of the coreutils tools
// (their check mode reads them back), each ended by "\n": for one algorithm "DIGEST  NAME", for
// several one tagged line "TAG (NAME) = DIGEST" per algorithm, a row's lines together, since
// untagged lines of several algorithms cannot be told apart (digests of 64 digits are SHA-256,
// SHA3-256 or BLAKE3). One algorithm's lines are tagged too where a plain line would be read as
// another algorithm of its length (SHA3-256, BLAKE3, XXH3...), and so is a digest of another
// length than its algorithm's default, with its length where the tag carries one
// ("BLAKE2b-256"). `algorithms` are those of the rows' digests, in their order. Rows missing
// a digest are left out, and so are rows whose name is not text (bytes that are not UTF-8, see
// FileNameBytes.h), which no text can carry: saving their checksums writes them. Names go as
// UTF-8, the coreutils' encoding of names on every system.
QString ChecksumLines(const QList<TCopiedRow>& rows, const std::vector<TAlgorithm>& algorithms);

// How many of the rows ChecksumLines (lines true) or DigestLines leaves out.
qsizetype RowsLeftOut(const QList<TCopiedRow>& rows, bool lines);
