/*
 * Reads a pasted value. The surrounding blanks are trimmed, and text of hex digits alone is a
 * digest whose algorithm is guessed from its length. A single line of anything else goes to the
 * checksum line parser.
 */
#include "sums/PastedDigest.h"

#include "sums/SumParser.h"

#include <algorithm>

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

std::optional<TPastedDigest> PastedDigest(std::string_view text) {
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    if (text.empty())
        return std::nullopt;
    if (std::all_of(text.begin(), text.end(), IsHexDigit))
        return TPastedDigest{std::string(text), AlgorithmOfDigestLength(text.size())};

    // One line only: a pasted list is not one value.
    if (text.find_first_of("\r\n") != std::string_view::npos)
        return std::nullopt;
    TSumParser parser;
    TSumRawLine line;
    line.Text = std::string(text);
    TSumEntry entry;
    // Any line the parser does not class as an entry gives none.
    if (parser.Parse(line, entry) != TSumLineKind::Entry)
        return std::nullopt;
    return TPastedDigest{std::move(entry.Digest), entry.Algorithm};
}
