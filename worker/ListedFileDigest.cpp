/*
 * Three compute helpers for the worker: a read of a row's digests that turns a named pipe away
 * before opening it, an adapter that builds a many-digest step from a one-digest step, and a batch
 * digest of small files that goes through the lanes where they serve the algorithm, else reads the
 * files one at a time.
 */
#include "io/DigStream.h"
#include "worker/FileWork.h"

#include <system_error>

TFileDigests DigestsOfListedFile(TAlgorithmSet algorithms, const TAlgorithmMap<int>& bits,
                                 const std::filesystem::path& fileName,
                                 const std::atomic<bool>* abandon, TProgressSink* progress) {
    std::error_code error;
    // The error_code form of status does not throw, and a status it could not get is not a FIFO.
    if (std::filesystem::is_fifo(std::filesystem::status(fileName, error)))
        throw EFOpenError(fileName, "Is a named pipe");
    // Anything else, a missing file included, fails or succeeds as DigestsOfFileAsRead says.
    return DigestsOfFileAsRead(algorithms, fileName, abandon, progress, bits);
}

TComputeStep EachAlone(TSingleComputeStep step) {
    // The bits map is ignored: the one-digest step only works at each algorithm's default length.
    return [step = std::move(step)](TAlgorithmSet algorithms, const TAlgorithmMap<int>&,
                                    const std::filesystem::path& fileName,
                                    const std::atomic<bool>* abandon, TProgressSink* progress) {
        TFileDigests digests;
        for (const TAlgorithmInfo& row : Algorithms())
            if (algorithms.Has(row.Id)) {
                TFileDigest digest = step(row.Id, fileName, abandon, progress);
                digests.Texts[row.Id] = std::move(digest.Text);
                // Each read overwrites the identity, so the last algorithm's read gives it; an
                // empty set yields no texts and a default identity.
                digests.Identity = digest.Identity;
            }
        return digests;
    };
}

std::vector<TFileLanes::TOutcome> DigestOfListedFiles(TAlgorithm algorithm,
                                                      std::span<const std::filesystem::path> files,
                                                      const std::atomic<bool>* abandon) {
    // Small files on every core: a read-ahead thread per file would only add hand-overs.
    TReadPlan plan = ReadPlanFor(algorithm);
    plan.ReadAhead = false;
    if (TFileLanes::Serve(algorithm))
        return TBorrowedLanes(algorithm)->DigestFiles(files, plan, abandon);
    std::vector<TFileLanes::TOutcome> outcomes(files.size());
    for (std::size_t k = 0; k < files.size(); ++k)
        try {
            // No progress sink: batch files are small, so progress is not reported for them.
            TFileDigest digest = DigestOfFileAsRead(algorithm, files[k], abandon, nullptr, plan);
            outcomes[k].Digest = std::move(digest.Text);
            outcomes[k].Identity = digest.Identity;
        } catch (...) {
            // A failure stays in its own outcome, so the files after it are still tried.
            outcomes[k].Error = std::current_exception();
        }
    return outcomes;
}
