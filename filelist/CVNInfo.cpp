/*
 * Looks up a row's digests by algorithm in a small list. From the row's fields it also derives the
 * first missing digest, the checksum verdict, an alternative matching algorithm and the row's
 * status.
 */
#include "filelist/CVNInfo.h"

#include <algorithm>

const QString& TRowDigests::operator[](TAlgorithm algorithm) const {
    // A static empty string lets the const lookup return a reference for an algorithm that is not
    // held.
    static const QString none;
    const auto found = std::find_if(FDigests.begin(), FDigests.end(),
                                    [&](const auto& digest) { return digest.first == algorithm; });
    return found != FDigests.end() ? found->second : none;
}

QString& TRowDigests::operator[](TAlgorithm algorithm) {
    const auto found = std::find_if(FDigests.begin(), FDigests.end(),
                                    [&](const auto& digest) { return digest.first == algorithm; });
    // An algorithm not yet held is appended with empty text. The append may reallocate, which
    // invalidates references handed out earlier.
    return found != FDigests.end() ? found->second
                                   : FDigests.emplace_back(algorithm, QString()).second;
}

std::optional<TAlgorithm> TCVNInfo::FirstMissing() const {
    for (const TAlgorithmInfo& row : Algorithms())
        if (Wanted.Has(row.Id) && Digests[row.Id].isEmpty())
            return row.Id;
    return std::nullopt;
}

TCVNInfo::TVerdict TCVNInfo::Verdict() const {
    if (!ExpectedAlgorithm)
        return NoVerdict;
    if (FileMissing)
        return VerdictMissing;
    const QString& digest = Digests[*ExpectedAlgorithm];
    // A missing file outranks these. An unknown digest, or one whose check is still pending (a
    // nonzero ticket), gives no verdict.
    if (digest.isEmpty() || CheckTicket != 0)
        return NoVerdict;
    // The size is compared only when the list gave one. A FoundSize left empty by a failed size
    // query differs from it, so the row is a mismatch.
    if (ExpectedSize && FoundSize != ExpectedSize)
        return VerdictMismatch;
    // The comparison ignores case, so a lower-case computed digest matches the upper-case expected
    // one.
    return digest.compare(ExpectedDigest, Qt::CaseInsensitive) == 0 ? VerdictOK : VerdictMismatch;
}

std::optional<TAlgorithm> TCVNInfo::OtherMatch() const {
    if (Verdict() != VerdictMismatch)
        return std::nullopt;
    for (const TAlgorithmInfo& row : Algorithms())
        if (OtherAlgorithms.Has(row.Id) &&
            Digests[row.Id].compare(ExpectedDigest, Qt::CaseInsensitive) == 0)
            return row.Id;
    return std::nullopt;
}

void RefreshInfoStatus(TCVNInfo& info) {
    if (info.Status == TCVNInfo::StatusCalculating)
        return;
    // For example, a present file with ticket 0 and every wanted digest known becomes Done, and a
    // missing file is Done whatever its digests.
    info.Status = !info.FileMissing && (info.CheckTicket != 0 || info.FirstMissing())
                      ? TCVNInfo::StatusWaiting
                      : TCVNInfo::StatusDone;
}
