// Checksum lines: whatever the reader accepts is well formed and is written back to a line that
// reads the same; any name without a NUL is written to one line that reads back unchanged.
#include "sums/SumLine.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool OneLine(const std::string& text) {
    return text.find_first_of("\n\r", 0) == std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The digest lengths of the algorithms, or any other for the first byte's sake.
    static const std::size_t lengths[] = {8, 32, 40, 64, 128, 1, 2, 3};
    const std::size_t digestLength = lengths[data[0] % 8];
    const std::string line(reinterpret_cast<const char*>(data + 1), size - 1);

    if (const std::optional<TSumEntry> entry = ParseSumLine(line, digestLength)) {
        if (entry->Digest.size() != digestLength || entry->Name.empty() ||
            entry->Name.find('\0') != std::string::npos)
            std::abort();
        for (char c : entry->Digest)
            if (!IsHex(c))
                std::abort();
        const std::string written = SumLine(entry->Digest, entry->Name);
        const std::optional<TSumEntry> again = ParseSumLine(written, digestLength);
        if (!OneLine(written) || !again || again->Digest != entry->Digest ||
            again->Name != entry->Name)
            std::abort();
    }

    // The input as a name: written and read back.
    if (!line.empty() && line.find('\0') == std::string::npos) {
        const std::string digest(digestLength, 'A');
        const std::string written = SumLine(digest, line);
        const std::optional<TSumEntry> back = ParseSumLine(written, digestLength);
        if (!OneLine(written) || !OneLine(StatusLine(line, "OK")) ||
            (digestLength > 0 && (!back || back->Name != line)))
            std::abort();
    }
    if (line.find('\0') != std::string::npos && ParseSumLine(line, digestLength))
        std::abort();
    return 0;
}
