#include "filehash/HashInputs.h"

#include "filehash/FileLanes.h"
#include "filehash/OrderedJobs.h"
#include "filehash/StreamDigest.h"
#include "io/InputFile.h"
#include "platform/Processors.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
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

// OutcomeOf for an input with Also: every digest from one read. With one job the engines take
// the other cores; with several the cores are busy with the other jobs' inputs.
std::optional<THashOutcome> OutcomeOfSet(const THashInput& input, bool anyThread, bool threaded) {
    TAlgorithmSet algorithms = input.Also;
    algorithms.Add(input.Algorithm);
    TAlgorithmMap<int> bits;
    bits[input.Algorithm] = input.Bits;
    THashOutcome outcome;
    try {
        TAlgorithmMap<std::string> digests;
        const fs::path path = input.Name == "-" ? fs::path() : PathOfArgument(input.Name);
        if (input.Name != "-" && fs::is_regular_file(fs::status(path)))
            digests = DigestsOfFileWithPlan(algorithms, path, nullptr, nullptr,
                                            ReadPlanFor(algorithms), bits, threaded);
        else if (anyThread)
            return std::nullopt;
        else if (input.Name == "-")
            digests = DigestsOfStream(algorithms, stdin, bits, threaded);
        else
            digests = DigestsOfStream(algorithms, OpenInput(path).get(), bits, threaded);
        outcome.Digest = std::move(digests[input.Algorithm]);
        for (const TAlgorithmInfo& row : Algorithms())
            if (input.Also.Has(row.Id))
                outcome.Also[row.Id] = std::move(digests[row.Id]);
    } catch (const std::exception& error) {
        outcome = Failure(error);
    }
    return outcome;
}

// What became of one input, or nothing yet when it is to be read in order on the calling
// thread: standard input, pipes and devices are consumed by reading them.
std::optional<THashOutcome> OutcomeOf(const THashInput& input, bool anyThread, bool readAhead) {
    TReadPlan plan = ReadPlanFor(input.Algorithm);
    plan.ReadAhead = plan.ReadAhead && readAhead;
    THashOutcome outcome;
    if (input.NotHashed)
        return outcome;
    if (input.NameTooLong) {
        outcome.Reason = std::make_error_code(std::errc::filename_too_long).message();
        return outcome;
    }
    if (!input.Also.Empty())
        return OutcomeOfSet(input, anyThread, readAhead);
    try {
        if (input.Name == "-") {
            if (anyThread)
                return std::nullopt;
            outcome.Digest = DigestOfStream(input.Algorithm, stdin, input.Bits);
            return outcome;
        }
        // Regular files go through the same reading code as the window; the others have no
        // size to go by and are read to their end.
        const fs::path path = PathOfArgument(input.Name);
        if (fs::is_regular_file(fs::status(path)))
            outcome.Digest =
                DigestOfFileWithPlan(input.Algorithm, path, nullptr, nullptr, plan, input.Bits);
        else if (anyThread)
            return std::nullopt;
        else
            outcome.Digest = DigestOfStream(input.Algorithm, OpenInput(path).get(), input.Bits);
    } catch (const std::exception& error) {
        outcome = Failure(error);
    }
    return outcome;
}

// Runs in flight per job: enough that a long file does not hold up the other jobs. A run holds up
// to LaneBatch inputs, so more only hold memory that falls out of the caches before its outcome
// is delivered (-c of 1.6 million lines: 7.5 MiB peak at 8, 13.9 MiB and 8 % more time at 64).
constexpr std::size_t JobWindow = 8;
// Inputs per batch for the lanes: enough that lanes rarely run empty between batches (measured
// on 5,000 files of 1-64 KiB: 89 % of lane-blocks carry a file at 128, 94 % at 256), and fewer
// only where that leaves the other jobs without work.
constexpr std::size_t LaneBatch = 128;
constexpr std::size_t MinLaneBatch = 16;

// Whether the input may go to the lanes, if it turns out to be a regular file.
bool ForLanes(const THashInput& input) {
    return input.Name != "-" && !input.NameTooLong && !input.NotHashed && input.Also.Empty() &&
           TFileLanes::Serve(input.Algorithm);
}

// Whether the input may share a batch with others: files, each hashed on its own where the lanes
// do not serve them, are handed to the jobs a batch at a time all the same, which spares a
// hand-over between threads per small file (5,000 files of 1-64 KiB, XXH128, two jobs: 7 %
// less CPU time, 15 % less time). Standard input is read alone, in order.
bool InBatches(const THashInput& input) {
    return input.Name != "-";
}

// Consecutive inputs from First: a batch for the lanes, or one of other inputs.
struct TRun {
    std::size_t First = 0;
    std::vector<THashInput> Inputs;
};
using TRunOutcomes = std::vector<std::optional<THashOutcome>>;

struct TLaneCounts {
    std::atomic<uint64_t> Used{0};
    std::atomic<uint64_t> Computed{0};
};

// A run's outcomes: its regular files whose algorithm the lanes serve go through the lanes, one
// algorithm and digest length at a time; the others as OutcomeOf hashes them.
TRunOutcomes OutcomesOfRun(const TRun& run, bool readAhead, TLaneCounts& counts) {
    TRunOutcomes outcomes(run.Inputs.size());
    std::vector<std::size_t> waiting;                   // offsets in the run left for the lanes
    std::vector<fs::path> lanePaths(run.Inputs.size()); // theirs, by offset
    for (std::size_t k = 0; k < run.Inputs.size(); ++k) {
        const THashInput& input = run.Inputs[k];
        if (ForLanes(input)) {
            fs::path path = PathOfArgument(input.Name);
            std::error_code error;
            if (fs::is_regular_file(fs::status(path, error))) {
                lanePaths[k] = std::move(path);
                waiting.push_back(k);
                continue;
            }
        }
        outcomes[k] = OutcomeOf(input, true, readAhead);
    }
    while (!waiting.empty()) {
        const TAlgorithm algorithm = run.Inputs[waiting.front()].Algorithm;
        const int bits = BitsOrDefault(algorithm, run.Inputs[waiting.front()].Bits);
        std::vector<fs::path> paths;
        std::vector<std::size_t> taken, left;
        for (std::size_t k : waiting) {
            const THashInput& input = run.Inputs[k];
            if (input.Algorithm == algorithm && BitsOrDefault(algorithm, input.Bits) == bits) {
                paths.push_back(std::move(lanePaths[k]));
                taken.push_back(k);
            } else {
                left.push_back(k);
            }
        }
        TReadPlan plan = ReadPlanFor(algorithm);
        plan.ReadAhead = plan.ReadAhead && readAhead;
        const TBorrowedLanes lanes(algorithm, bits);
        const TLaneFill before = lanes->Fill();
        std::vector<TFileLanes::TOutcome> results = lanes->DigestFiles(paths, plan);
        counts.Used += lanes->Fill().Used - before.Used;
        counts.Computed += lanes->Fill().Computed - before.Computed;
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

} // namespace

void HashInputStream(const THashInputStream& stream, unsigned jobs,
                     const std::function<void(std::size_t index, const THashInput& input,
                                              THashOutcome outcome)>& deliver,
                     TLaneFill* fill) {
    if (jobs == 0)
        jobs = UsableCores();
    std::deque<THashInput> ahead; // taken from the stream, not yet in a run
    std::size_t seen = 0;
    bool exhausted = false;
    const auto ready = [&] { return !stream.Ready || stream.Ready(); };
    const auto pull = [&] {
        if (exhausted)
            return false;
        std::optional<THashInput> input = stream.Next();
        exhausted = !input;
        if (input) {
            ahead.push_back(std::move(*input));
            ++seen;
        }
        return !exhausted;
    };
    // A look at the first few inputs, where they are there at once: fewer inputs than jobs need
    // fewer jobs.
    while (ahead.size() <= jobs && ready() && pull()) {
    }
    std::optional<std::size_t> count = stream.Count;
    if (!count && exhausted)
        count = seen;
    if (count)
        jobs = static_cast<unsigned>(std::min<std::size_t>(jobs, *count));
    // With several jobs the cores are busy hashing: a read-ahead thread per file would only add
    // hand-overs (measured: more system time and context switches, no gain).
    const bool readAhead = jobs <= 1;
    // A few batches per job at least, so that the jobs share the work; of a stream of unknown
    // length, by as many inputs as were seen so far.
    const std::size_t jobCount = std::max(jobs, 1u);
    const auto batchSize = [&] {
        return std::clamp<std::size_t>(count.value_or(seen) / (std::size_t{4} * jobCount),
                                       MinLaneBatch, LaneBatch);
    };

    TLaneCounts counts;
    std::size_t next = 0;
    TOrderedJobs<TRun, TRunOutcomes>::Run(
        jobs, JobWindow * jobCount,
        [&]() -> std::optional<TRun> {
            if (ahead.empty() && !pull())
                return std::nullopt;
            TRun run{next, {}};
            run.Inputs.push_back(std::move(ahead.front()));
            ahead.pop_front();
            // A batch ends where the stream would wait, so that what came is hashed meanwhile.
            const bool lanes = ForLanes(run.Inputs.front());
            if (InBatches(run.Inputs.front()))
                while (run.Inputs.size() < batchSize() && (!ahead.empty() || (ready() && pull())) &&
                       InBatches(ahead.front()) && ForLanes(ahead.front()) == lanes) {
                    run.Inputs.push_back(std::move(ahead.front()));
                    ahead.pop_front();
                }
            next += run.Inputs.size();
            return run;
        },
        [&](TRun& run) { return OutcomesOfRun(run, readAhead, counts); },
        [&](TRun& run, TRunOutcomes& outcomes) {
            for (std::size_t k = 0; k < run.Inputs.size(); ++k) {
                if (!outcomes[k])
                    outcomes[k] = OutcomeOf(run.Inputs[k], false, readAhead);
                deliver(run.First + k, run.Inputs[k], std::move(*outcomes[k]));
            }
        },
        [&] { return !ahead.empty() || ready(); });
    if (fill != nullptr) {
        fill->Used += counts.Used;
        fill->Computed += counts.Computed;
    }
}

void HashInputs(const std::vector<THashInput>& inputs, unsigned jobs,
                const std::function<void(std::size_t index, THashOutcome outcome)>& deliver,
                TLaneFill* fill) {
    std::size_t next = 0;
    HashInputStream(
        {[&]() -> std::optional<THashInput> {
             if (next == inputs.size())
                 return std::nullopt;
             return inputs[next++];
         },
         {},
         inputs.size()},
        jobs,
        [&](std::size_t index, const THashInput&, THashOutcome outcome) {
            deliver(index, std::move(outcome));
        },
        fill);
}
