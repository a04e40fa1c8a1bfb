#include "filehash/HashInputs.h"

#include "filehash/FileLanes.h"
#include "filehash/OrderedJobs.h"
#include "filehash/StreamDigest.h"
#include "io/InputFile.h"
#include "platform/Processors.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The failure in the system's words where possible ("No such file or directory", "Is a
// directory", "Permission denied"), from the error of the one open that failed.
THashOutcome Failure(const std::exception& error) {
    THashOutcome outcome;
    outcome.Reason = FailureReasonOf(error);
    outcome.Missing = FailureCodeOf(error) == std::errc::no_such_file_or_directory;
    return outcome;
}

// What became of one input, or nothing yet when it is to be read in order on the calling
// thread: standard input, pipes and devices are consumed by reading them.
std::optional<THashOutcome> OutcomeOf(const THashInput& input, bool anyThread, bool readAhead) {
    TReadPlan plan = ReadPlanFor(input.Algorithm);
    plan.ReadAhead = plan.ReadAhead && readAhead;
    THashOutcome outcome;
    try {
        if (input.Name == "-") {
            if (anyThread)
                return std::nullopt;
            outcome.Digest = DigestOfStream(input.Algorithm, stdin);
            return outcome;
        }
        // Regular files go through the same reading code as the window; the others have no
        // size to go by and are read to their end.
        const fs::path path = PathOfArgument(input.Name);
        if (fs::is_regular_file(fs::status(path)))
            outcome.Digest = DigestOfFileWithPlan(input.Algorithm, path, nullptr, nullptr, plan);
        else if (anyThread)
            return std::nullopt;
        else
            outcome.Digest = DigestOfStream(input.Algorithm, OpenInput(path).get());
    } catch (const std::exception& error) {
        outcome = Failure(error);
    }
    return outcome;
}

// Inputs in flight per job: enough that a long file does not hold up the other jobs.
constexpr std::size_t JobWindow = 64;
// Inputs per batch for the lanes: enough that lanes rarely run empty between batches (measured
// on 5,000 files of 1-64 KiB: 89 % of lane-blocks carry a file at 128, 94 % at 256), and fewer
// only where that leaves the other jobs without work.
constexpr std::size_t LaneBatch = 128;
constexpr std::size_t MinLaneBatch = 16;
// Batches in flight per job.
constexpr std::size_t BatchWindow = 4;

// A run of consecutive inputs, first to first + count, and their outcomes.
struct TBatch {
    std::size_t First = 0;
    std::size_t Count = 0;
};
using TBatchOutcomes = std::vector<std::optional<THashOutcome>>;

// The lanes of the calling thread for the algorithm, kept with their buffers from batch to batch.
TFileLanes& LanesFor(TAlgorithm algorithm) {
    thread_local std::vector<std::unique_ptr<TFileLanes>> lanes;
    for (const std::unique_ptr<TFileLanes>& each : lanes)
        if (each->Algorithm() == algorithm)
            return *each;
    return *lanes.emplace_back(std::make_unique<TFileLanes>(algorithm));
}

struct TLaneCounts {
    std::atomic<uint64_t> Used{0};
    std::atomic<uint64_t> Computed{0};
};

// A batch's outcomes: its regular files whose algorithm the lanes serve go through the lanes, one
// algorithm at a time; the others as OutcomeOf hashes them.
TBatchOutcomes OutcomesOfBatch(const std::vector<THashInput>& inputs, const TBatch& batch,
                               bool readAhead, TLaneCounts& counts) {
    TBatchOutcomes outcomes(batch.Count);
    std::vector<std::size_t> waiting; // offsets in the batch left for the lanes
    for (std::size_t k = 0; k < batch.Count; ++k) {
        const THashInput& input = inputs[batch.First + k];
        std::error_code error;
        if (input.Name != "-" && TFileLanes::Serve(input.Algorithm) &&
            fs::is_regular_file(fs::status(PathOfArgument(input.Name), error)))
            waiting.push_back(k);
        else
            outcomes[k] = OutcomeOf(input, true, readAhead);
    }
    while (!waiting.empty()) {
        const TAlgorithm algorithm = inputs[batch.First + waiting.front()].Algorithm;
        std::vector<fs::path> paths;
        std::vector<std::size_t> taken, left;
        for (std::size_t k : waiting) {
            const THashInput& input = inputs[batch.First + k];
            if (input.Algorithm == algorithm) {
                paths.push_back(PathOfArgument(input.Name));
                taken.push_back(k);
            } else {
                left.push_back(k);
            }
        }
        TReadPlan plan = ReadPlanFor(algorithm);
        plan.ReadAhead = plan.ReadAhead && readAhead;
        TFileLanes& lanes = LanesFor(algorithm);
        const TLaneFill before = lanes.Fill();
        std::vector<TFileLanes::TOutcome> results = lanes.DigestFiles(paths, plan);
        counts.Used += lanes.Fill().Used - before.Used;
        counts.Computed += lanes.Fill().Computed - before.Computed;
        for (std::size_t i = 0; i < taken.size(); ++i) {
            THashOutcome& outcome = outcomes[taken[i]].emplace();
            if (!results[i].Error) {
                outcome.Digest = std::move(results[i].Digest);
                continue;
            }
            try {
                std::rethrow_exception(results[i].Error);
            } catch (const std::exception& error) {
                outcome = Failure(error);
            }
        }
        waiting = std::move(left);
    }
    return outcomes;
}

// As HashInputs, in batches of consecutive inputs: the job that takes a batch hashes its small
// regular files side by side in its own lanes. A few batches per job at least, so that the jobs
// share the work.
void HashInLanes(const std::vector<THashInput>& inputs, unsigned jobs, bool readAhead,
                 const std::function<void(std::size_t index, THashOutcome outcome)>& deliver,
                 TLaneFill* fill) {
    const std::size_t batchSize =
        std::clamp<std::size_t>(inputs.size() / (std::size_t{4} * jobs), MinLaneBatch, LaneBatch);
    TLaneCounts counts;
    std::size_t next = 0;
    TOrderedJobs<TBatch, TBatchOutcomes>::Run(
        jobs, BatchWindow * jobs,
        [&]() -> std::optional<TBatch> {
            if (next == inputs.size())
                return std::nullopt;
            const TBatch batch{next, std::min(batchSize, inputs.size() - next)};
            next += batch.Count;
            return batch;
        },
        [&](TBatch& batch) { return OutcomesOfBatch(inputs, batch, readAhead, counts); },
        [&](TBatch& batch, TBatchOutcomes& outcomes) {
            for (std::size_t k = 0; k < batch.Count; ++k) {
                const std::size_t index = batch.First + k;
                if (!outcomes[k])
                    outcomes[k] = OutcomeOf(inputs[index], false, readAhead);
                deliver(index, std::move(*outcomes[k]));
            }
        });
    if (fill != nullptr) {
        fill->Used += counts.Used;
        fill->Computed += counts.Computed;
    }
}

} // namespace

void HashInputs(const std::vector<THashInput>& inputs, unsigned jobs,
                const std::function<void(std::size_t index, THashOutcome outcome)>& deliver,
                TLaneFill* fill) {
    if (jobs == 0)
        jobs = UsableCores();
    jobs = static_cast<unsigned>(std::min<std::size_t>(jobs, inputs.size()));
    // With several jobs the cores are busy hashing: a read-ahead thread per file would only add
    // hand-overs (measured: more system time and context switches, no gain).
    const bool readAhead = jobs <= 1;
    if (jobs > 0 && std::any_of(inputs.begin(), inputs.end(), [](const THashInput& input) {
            return TFileLanes::Serve(input.Algorithm);
        })) {
        HashInLanes(inputs, jobs, readAhead, deliver, fill);
        return;
    }
    std::size_t next = 0;
    TOrderedJobs<std::size_t, std::optional<THashOutcome>>::Run(
        jobs, JobWindow * jobs,
        [&]() -> std::optional<std::size_t> {
            if (next == inputs.size())
                return std::nullopt;
            return next++;
        },
        [&](std::size_t& index) { return OutcomeOf(inputs[index], true, readAhead); },
        [&](std::size_t& index, std::optional<THashOutcome>& outcome) {
            if (!outcome)
                outcome = OutcomeOf(inputs[index], false, readAhead);
            deliver(index, std::move(*outcome));
        });
}
