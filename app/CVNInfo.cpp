/*
 * Maps algorithm indices to the record's per-algorithm fields and derives the row's verdict and
 * status from them. Wanted and Digest share one switch layout, the const Digest reuses the
 * non-const one, and FirstMissing and RefreshInfoStatus build on both.
 */
#include "app/CVNInfo.h"

bool& TCVNInfo::Wanted(int index) {
    switch (index) {
    case 0:
        return CRC32Wanted;
    case 1:
        return SHA1Wanted;
    case 2:
        return SHA256Wanted;
    case 3:
        return SHA512Wanted;
    case 5:
        return CRC32ISOWanted;
    default:
        // Index 4 and any other index, negative or above 5, land on MD5.
        return MD5Wanted;
    }
}

QString& TCVNInfo::Digest(int index) {
    switch (index) {
    case 0:
        return CRC32Digest;
    case 1:
        return SHA1Digest;
    case 2:
        return SHA256Digest;
    case 3:
        return SHA512Digest;
    case 5:
        return CRC32ISODigest;
    default:
        return MD5Digest;
    }
}

const QString& TCVNInfo::Digest(int index) const {
    // The cast only reuses the switch; the result is handed back as a const reference.
    return const_cast<TCVNInfo*>(this)->Digest(index);
}

int TCVNInfo::FirstMissing() {
    // MD5 is visited at index 4, in turn; for example, with CRC32 done and SHA-1 wanted but empty,
    // the result is 1.
    for (int index = 0; index <= 5; ++index)
        if (Wanted(index) && Digest(index).isEmpty())
            return index;
    return -1;
}

TCVNInfo::TVerdict TCVNInfo::Verdict() const {
    if (ExpectedAlgorithm < 0)
        return NoVerdict;
    if (FileMissing)
        return VerdictMissing;
    const QString& digest = Digest(ExpectedAlgorithm);
    if (digest.isEmpty())
        return NoVerdict;
    // Compared without case, so a lower-case computed digest matches the upper-case expected one.
    return digest.compare(ExpectedDigest, Qt::CaseInsensitive) == 0 ? VerdictOK : VerdictMismatch;
}

void RefreshInfoStatus(TCVNInfo& info) {
    if (info.Status == TCVNInfo::StatusCalculating)
        return;
    // A Failed row is reset as well: Waiting while a wanted digest is missing, otherwise Done.
    info.Status = !info.FileMissing && info.FirstMissing() >= 0 ? TCVNInfo::StatusWaiting
                                                                : TCVNInfo::StatusDone;
}
