#pragma once

#include "worker/FileWork.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// The digests of a row by algorithm, as text. A row holds one or two of the many algorithms', so
// only those are kept (a long list holds millions of rows); one not held reads as empty text.
class TRowDigests {
public:
    const QString& operator[](TAlgorithm algorithm) const;
    // The digest to set; held, empty, from now on. The reference lasts until another algorithm's
    // digest is held.
    QString& operator[](TAlgorithm algorithm);

private:
    std::vector<std::pair<TAlgorithm, QString>> FDigests;
};

// The record of one row of the file list: the file's path, its processing status and, for each
// algorithm, whether its digest is wanted and the digest once computed.
struct TCVNInfo {
    static constexpr uint8_t StatusWaiting = 0;
    static constexpr uint8_t StatusCalculating = 1;
    static constexpr uint8_t StatusDone = 2;
    // The last attempt could not read the file; tried again later.
    static constexpr uint8_t StatusFailed = 3;

    // The row's identity for the worker.
    TRowId Id = 0;
    QString FileName;
    uint8_t Status = StatusWaiting;
    // The digests the row wants, and those known, by algorithm.
    TAlgorithmSet Wanted;
    TRowDigests Digests;
    // A row listed from a checksum file: the algorithm of its line (none for other rows) and the
    // digest the line expects, in upper case. Its verdict lasts whatever algorithm is chosen.
    std::optional<TAlgorithm> ExpectedAlgorithm;
    QString ExpectedDigest;
    // The line's length in bits where it is not its algorithm's default (b2sum -l 256), else 0.
    // The row's digest of that algorithm is of this length, whichever column shows it, so that
    // it is the one the line is checked against and what is copied or saved reads back as such.
    int ExpectedBits = 0;
    // Other algorithms the line's digest may be of (see OtherAlgorithmsOfLine), computed in the
    // same read so that a mismatch can name the one it matches.
    TAlgorithmSet OtherAlgorithms;
    // The listed file did not exist: reported, never hashed.
    bool FileMissing = false;
    // The file's size as the list's comment gives it, and as found once the line's digest is
    // known; a size that differs is a mismatch whatever the digest.
    std::optional<uint64_t> ExpectedSize;
    std::optional<uint64_t> FoundSize;
    // Which verified checksum file listed the row (0 for none), and whether that file's
    // signature is bad, so that its verdict cannot be trusted.
    int SumList = 0;
    bool Untrusted = false;
    // The latest check whether the file changed since its digests were read, while the worker has
    // not answered it; 0 when none. Meanwhile the digests are neither shown nor used.
    uint64_t CheckTicket = 0;

    // Why the last attempt failed, in the system's words.
    QString FailureReason;
    // How far the digest being calculated is, once it takes a while: bytes done of the total
    // after so many seconds; a total of 0 while there is nothing to show.
    int64_t ProgressDone = 0;
    int64_t ProgressTotal = 0;
    double ProgressSeconds = 0;

    // The length of the row's digests of the algorithm, as BitsOrDefault takes it.
    int BitsOf(TAlgorithm algorithm) const {
        return ExpectedAlgorithm == algorithm ? ExpectedBits : 0;
    }

    // The first algorithm in the table's order whose digest is wanted and still missing.
    std::optional<TAlgorithm> FirstMissing() const;

    enum TVerdict { NoVerdict, VerdictOK, VerdictMismatch, VerdictMissing };
    // NoVerdict for rows not from a checksum file and while the line's digest is unknown or
    // being checked.
    TVerdict Verdict() const;
    // For a mismatch, the first of OtherAlgorithms in the table's order whose digest is the
    // expected one; none otherwise.
    std::optional<TAlgorithm> OtherMatch() const;
};

// Waiting while a wanted digest is missing or the digests are being checked, else Done (a missing
// file is Done at once); a row being calculated keeps its status.
void RefreshInfoStatus(TCVNInfo& info);
