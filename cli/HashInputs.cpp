#include "cli/HashInputs.h"

#include "cli/InputFile.h"
#include "cli/OrderedJobs.h"
#include "cli/StreamDigest.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The failure in the system's words where possible ("No such file or directory", "Is a
// directory", "Permission denied").
THashOutcome Failure(const std::string& name, const std::exception& error) {
    THashOutcome outcome;
    std::error_code code;
    if (const auto* systemError = dynamic_cast<const std::system_error*>(&error)) {
        code = systemError->code();
    } else if (name != "-") {
        // The engine's open error carries more than the reason; opening again tells it alone.
        try {
            OpenInput(PathOfArgument(name));
        } catch (const std::system_error& openError) {
            code = openError.code();
        }
    }
    outcome.Reason = code ? code.message() : error.what();
    outcome.Missing = code == std::errc::no_such_file_or_directory;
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
        outcome = Failure(input.Name, error);
    }
    return outcome;
}

// Inputs in flight per job: enough that a long file does not hold up the other jobs.
constexpr std::size_t JobWindow = 64;

} // namespace

void HashInputs(const std::vector<THashInput>& inputs, unsigned jobs,
                const std::function<void(std::size_t index, THashOutcome outcome)>& deliver) {
    if (jobs == 0)
        jobs = UsableCores();
    jobs = static_cast<unsigned>(std::min<std::size_t>(jobs, inputs.size()));
    // With several jobs the cores are busy hashing: a read-ahead thread per file would only add
    // hand-overs (measured: more system time and context switches, no gain).
    const bool readAhead = jobs <= 1;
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
