#pragma once

#include "worker/FileWork.h"

#include <QString>

#include <cstdint>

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
    bool CRC32Wanted = false;
    QString CRC32Digest;
    bool SHA1Wanted = false;
    QString SHA1Digest;
    bool SHA256Wanted = false;
    QString SHA256Digest;
    bool SHA512Wanted = false;
    QString SHA512Digest;
    bool MD5Wanted = false;
    QString MD5Digest;
    // The CRC-32 of other tools, wanted only by rows that verify a line of it.
    bool CRC32ISOWanted = false;
    QString CRC32ISODigest;

    // A row listed from a checksum file: the algorithm of its line (-1 for other rows) and the
    // digest the line expects, in upper case. Its verdict lasts whatever algorithm is chosen.
    int ExpectedAlgorithm = -1;
    QString ExpectedDigest;
    // The listed file did not exist: reported, never hashed.
    bool FileMissing = false;

    // Why the last attempt failed, in the system's words.
    QString FailureReason;
    // How far the digest being calculated is, once it takes a while: bytes done of the total
    // after so many seconds; a total of 0 while there is nothing to show.
    int64_t ProgressDone = 0;
    int64_t ProgressTotal = 0;
    double ProgressSeconds = 0;

    // By algorithm index (TAlgorithm's values): 0 CRC32, 1 SHA-1, 2 SHA-256, 3 SHA-512,
    // 5 CRC32ISO, anything else MD5.
    bool& Wanted(int index);
    QString& Digest(int index);
    const QString& Digest(int index) const;

    // The lowest algorithm index whose digest is wanted and still missing, or -1.
    int FirstMissing();

    enum TVerdict { NoVerdict, VerdictOK, VerdictMismatch, VerdictMissing };
    // NoVerdict for rows not from a checksum file and while the line's digest is unknown.
    TVerdict Verdict() const;
};

// Waiting while a wanted digest is missing, else Done (a missing file is Done at once); a row being
// calculated keeps its status.
void RefreshInfoStatus(TCVNInfo& info);
