/*
 * Builds the messages of the stream errors. An open error names the file in its absolute form, or
 * by the name as given where it cannot be made absolute.
 */
#include "io/StreamErrors.h"

#include "platform/PathNames.h"

namespace {

std::string NameText(const std::filesystem::path& fileName) {
    std::error_code ignored;
    std::filesystem::path expanded = std::filesystem::absolute(fileName, ignored);
    if (expanded.empty())
        expanded = fileName;
    return NameOfPath(expanded);
}

} // namespace

EFOpenError::EFOpenError(const std::filesystem::path& fileName, std::error_code code)
    : EFOpenError(fileName, code.message()) {
    // The code's message becomes the reason text, and the code itself is kept for Code().
    FCode = code;
}

EFOpenError::EFOpenError(const std::filesystem::path& fileName, const std::string& reason)
    : EStreamError("Cannot open file \"" + NameText(fileName) + "\". " + reason),
      FSystemText(reason) {}

EReadError::EReadError() : EStreamError("Stream read error") {}

EFileChanged::EFileChanged() : EStreamError("The file changed while it was read") {}
