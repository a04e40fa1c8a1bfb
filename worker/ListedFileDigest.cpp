#include "io/DigStream.h"
#include "worker/FileWork.h"

#include <system_error>

std::string DigestOfListedFile(TAlgorithm algorithm, const std::filesystem::path& fileName,
                               const std::atomic<bool>* abandon, TProgressSink* progress) {
    std::error_code error;
    if (std::filesystem::is_fifo(std::filesystem::status(fileName, error)))
        throw EFOpenError(fileName, "Is a named pipe");
    // Anything else, a missing file included, fails or succeeds as DigestOfFile says.
    return DigestOfFile(algorithm, fileName, abandon, progress);
}
