#include "cli/HashInputs.h"

#include "cli/InputFile.h"
#include "cli/StreamDigest.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string DigestOfInput(const THashInput& input) {
    if (input.Name == "-")
        return DigestOfStream(input.Algorithm, stdin);
    const fs::path path = PathOfArgument(input.Name);
    if (fs::is_regular_file(fs::status(path)))
        return DigestOfFile(input.Algorithm, path);
    return DigestOfStream(input.Algorithm, OpenInput(path).get());
}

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

} // namespace

void HashInputs(const std::vector<THashInput>& inputs,
                const std::function<void(std::size_t index, THashOutcome outcome)>& deliver) {
    for (std::size_t index = 0; index < inputs.size(); ++index) {
        THashOutcome outcome;
        try {
            outcome.Digest = DigestOfInput(inputs[index]);
        } catch (const std::exception& error) {
            outcome = Failure(inputs[index].Name, error);
        }
        deliver(index, std::move(outcome));
    }
}
