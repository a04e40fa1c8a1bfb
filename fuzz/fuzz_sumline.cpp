// Checksum files: whatever the reader and parser accept is well formed and is written back to a
// line that reads the same; any name without a NUL is written to one line that reads back
// unchanged; a pasted value's digest is hexadecimal.
#include "sums/PastedDigest.h"
#include "sums/SumAlgorithms.h"
#include "sums/SumLine.h"
#include "sums/SumParser.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool AllHex(const std::string& text) {
    return std::all_of(text.begin(), text.end(), IsHex);
}

bool OneLine(const std::string& text) {
    return text.find_first_of("\n\r", 0) == std::string::npos;
}

constexpr const char* FileNames[] = {"list",   "SHA256SUMS", "x.md5",      "files.sfv",
                                     "B2SUMS", "b3sums.txt", "x-CHECKSUM", "x.tar.gz.sha512"};

// A row of the algorithm table, picked by a byte.
TAlgorithm AlgorithmOfByte(uint8_t byte) {
    return Algorithms()[byte % Algorithms().size()].Id;
}

// The entry's line, read back by a parser of its own that is told the algorithm.
TSumEntry ReadBack(const std::string& written, TAlgorithm algorithm) {
    TSumParser parser({}, algorithm);
    TSumRawLine line;
    line.Text = written;
    TSumEntry entry;
    if (parser.Parse(line, entry) != TSumLineKind::Entry)
        std::abort();
    return entry;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks the list's name and whether an algorithm is chosen.
    const std::optional<TAlgorithm> chosen =
        data[0] & 8 ? std::optional(AlgorithmOfByte(data[0] >> 4)) : std::nullopt;
    const std::string content(reinterpret_cast<const char*>(data + 1), size - 1);

    TSumParser parser(SumFileHintOfName(FileNames[data[0] % std::size(FileNames)]), chosen);
    TSumLineReader reader(
        [&content, offset = std::size_t{0}](char* buffer, std::size_t wanted) mutable {
            const std::size_t count = std::min(wanted, content.size() - offset);
            std::copy_n(content.data() + offset, count, buffer);
            offset += count;
            return count;
        });
    TSumRawLine line;
    TSumEntry entry;
    while (reader.Next(line)) {
        if (line.Text.size() > MaxSumLineLength + 1 + OverlongTailLength ||
            line.Overlong != (line.CutAt > 0) || line.CutAt > line.Text.size())
            std::abort();
        if (parser.Parse(line, entry) != TSumLineKind::Entry)
            continue;
        // A name cut short names no file; it is only reported.
        if (entry.NameTooLong && (!line.Overlong || !entry.Name.ends_with("...")))
            std::abort();
        if (entry.NameTooLong)
            continue;
        if (line.Text.find('\0') != std::string::npos ||
            entry.Name.find('\0') != std::string::npos || !AllHex(entry.Digest) ||
            entry.Digest.size() != DigestTextLength(entry.Algorithm, entry.Bits) ||
            (chosen && entry.Algorithm != *chosen))
            std::abort();
        // Written in every form and read back.
        TSumLineStyle tagged;
        tagged.Tag = SumTag(entry.Algorithm, entry.Bits);
        TSumLineStyle binary;
        binary.Binary = true;
        for (const TSumLineStyle& style : {TSumLineStyle{}, binary, tagged}) {
            if (style.Tag.empty() && entry.Name.empty())
                continue; // only a tagged line holds an empty name
            const std::string written = SumLine(entry.Digest, entry.Name, style);
            const TSumEntry back = ReadBack(written, entry.Algorithm);
            if (!OneLine(written) || back.Name != entry.Name || back.Digest != entry.Digest)
                std::abort();
        }
    }

    // The input as a name: written and read back.
    if (!content.empty() && content.find('\0') == std::string::npos &&
        content.size() < MaxSumLineLength - 200) {
        const TAlgorithm algorithm = AlgorithmOfByte(data[0]);
        const std::string digest(DigestTextLength(algorithm), 'A');
        const std::string written = SumLine(digest, content);
        // A check result escapes only a newline, as coreutils writes it; a CR stays.
        if (!OneLine(written) || StatusLine(content, "OK").find('\n') != std::string::npos ||
            ReadBack(written, algorithm).Name != content)
            std::abort();
    }

    // A tagged value of an algorithm of variable length has any length the algorithm takes
    // ("BLAKE3 (f) = " and 8 digits is 32 bits of BLAKE3).
    if (const std::optional<TPastedDigest> pasted = PastedDigest(content))
        if (pasted->Digest.empty() || !AllHex(pasted->Digest) ||
            (pasted->Algorithm &&
             !TakesBits(InfoOf(*pasted->Algorithm), static_cast<int>(pasted->Digest.size() * 4))))
            std::abort();
    return 0;
}
