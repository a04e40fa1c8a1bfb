#include "sums/SumParser.h"

#include <algorithm>

namespace {

bool IsWhite(char c) {
    return c == ' ' || c == '\t';
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool AllHex(std::string_view text) {
    return std::all_of(text.begin(), text.end(), IsHexDigit);
}

// The name with \\, \n and \r turned back into their characters; none for any other escape.
std::optional<std::string> Unescaped(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            result += text[i];
            continue;
        }
        if (++i == text.size())
            return std::nullopt;
        switch (text[i]) {
        case '\\':
            result += '\\';
            break;
        case 'n':
            result += '\n';
            break;
        case 'r':
            result += '\r';
            break;
        default:
            return std::nullopt;
        }
    }
    return result;
}

char At(std::string_view text, std::size_t i) {
    return i < text.size() ? text[i] : '\0';
}

} // namespace

TSumParser::TSumParser(const TSumFileHint& hint, std::optional<TAlgorithm> chosen,
                       bool fromStandardInput, int chosenBits)
    : SFV(hint.SFV), Named(hint.Algorithm), Chosen(chosen), ChosenBits(chosenBits),
      FromStandardInput(fromStandardInput) {}

TSumLineKind TSumParser::Parse(const TSumRawLine& line, TSumEntry& entry) {
    const std::string_view text = line.Text;
    Line = text;
    Cut = line.Overlong ? line.CutAt : std::string_view::npos;
    if (text.empty() || text.front() == (SFV ? ';' : '#'))
        return TSumLineKind::Ignored;
    if (text.find('\0') != std::string_view::npos)
        return TSumLineKind::Improper;
    const TSumLineKind kind = SFV ? ParseSFVLine(text, entry) : ParseListLine(text, entry);
    if (kind == TSumLineKind::Entry && FromStandardInput && entry.Name == "-")
        return TSumLineKind::Improper;
    return kind;
}

std::optional<TAlgorithm> TSumParser::UntaggedAlgorithm(std::string_view digestStart) const {
    if (Chosen)
        return Chosen;
    if (Named)
        return Named;
    const auto end = std::find_if_not(digestStart.begin(), digestStart.end(), IsHexDigit);
    return AlgorithmOfDigestLength(static_cast<std::size_t>(end - digestStart.begin()));
}

TSumLineKind TSumParser::ParseListLine(std::string_view s, TSumEntry& entry) {
    std::size_t i = 0;
    while (IsWhite(At(s, i)))
        ++i;
    const bool escaped = At(s, i) == '\\';
    if (escaped)
        ++i;

    if (const std::optional<TTagMatch> tag = TagAtStart(s.substr(i))) {
        if (Chosen && *Chosen != tag->Algorithm)
            return TSumLineKind::Improper;
        i += tag->Length;
        if (At(s, i) == ' ')
            ++i;
        if (At(s, i) != '(')
            return TSumLineKind::Improper;
        return ParseTagged(s.substr(i + 1), escaped, *tag, entry);
    }

    // A digest behind its algorithm's prefix ("XXH3_DIGEST  NAME") names the algorithm.
    std::optional<TAlgorithm> algorithm;
    for (const TAlgorithmInfo& row : Algorithms())
        if (!row.DigestPrefix.empty() && s.substr(i).starts_with(row.DigestPrefix)) {
            if (Chosen && *Chosen != row.Id)
                return TSumLineKind::Improper;
            algorithm = row.Id;
            i += row.DigestPrefix.size();
        }
    const bool byLength = !algorithm && !Chosen && !Named;
    if (!algorithm)
        algorithm = UntaggedAlgorithm(s.substr(i));
    if (!algorithm)
        return TSumLineKind::Improper;
    // An algorithm of variable length takes the digest's own length, which -l narrows.
    int bits = 0;
    std::size_t length = DigestTextLength(*algorithm);
    if (InfoOf(*algorithm).MaxBits != 0) {
        const std::string_view rest = s.substr(i);
        length = static_cast<std::size_t>(std::find_if_not(rest.begin(), rest.end(), IsHexDigit) -
                                          rest.begin());
        bits = static_cast<int>(std::min<std::size_t>(length, 100000) * 4);
        if (!TakesBits(InfoOf(*algorithm), bits) || (ChosenBits != 0 && bits != ChosenBits))
            return TSumLineKind::Improper;
    }
    // The digest, a blank and at least one more character.
    if (s.size() - i < length + 2)
        return TSumLineKind::Improper;
    const std::string_view digest = s.substr(i, length);
    i += length;
    if (!IsWhite(s[i++]))
        return TSumLineKind::Improper;

    bool binary = false;
    if (s.size() - i == 1 || (s[i] != ' ' && s[i] != '*')) {
        // "DIGEST NAME": only in a file whose entries are all written so, so that a name with a
        // leading blank or '*' cannot pass for one in the other format.
        if (Reversed == 0)
            return TSumLineKind::Improper;
        Reversed = 1;
    } else if (Reversed != 1) {
        Reversed = 0;
        binary = s[i++] == '*';
    }

    if (!AllHex(digest) || !TakeName(s.substr(i), escaped, entry))
        return TSumLineKind::Improper;
    entry.Digest = std::string(digest);
    entry.Algorithm = *algorithm;
    entry.Bits = bits;
    entry.Binary = binary;
    entry.ByLength = byLength;
    return TSumLineKind::Entry;
}

TSumLineKind TSumParser::ParseTagged(std::string_view s, bool escaped, const TTagMatch& tag,
                                     TSumEntry& entry) const {
    const TAlgorithmInfo& row = InfoOf(tag.Algorithm);
    // The name ends at the last ')', so names holding ") = " are read whole.
    const std::size_t close = s.rfind(')');
    if (close == std::string_view::npos)
        return TSumLineKind::Improper;
    const std::string_view name = s.substr(0, close);
    std::size_t i = close + 1;
    while (IsWhite(At(s, i)))
        ++i;
    if (At(s, i) != '=')
        return TSumLineKind::Improper;
    ++i;
    while (IsWhite(At(s, i)))
        ++i;
    const std::string_view digest = s.substr(std::min(i, s.size()));
    // A sized tag gives the length; an algorithm of variable length otherwise takes the digest's.
    int bits = tag.Bits;
    if (bits == 0 && row.MaxBits != 0)
        bits = static_cast<int>(std::min<std::size_t>(digest.size(), 100000) * 4);
    if ((bits != 0 && !TakesBits(row, bits)) ||
        digest.size() != DigestTextLength(tag.Algorithm, bits) || !AllHex(digest))
        return TSumLineKind::Improper;

    if (!TakeName(name, escaped, entry))
        return TSumLineKind::Improper;
    entry.Digest = std::string(digest);
    entry.Algorithm = tag.Algorithm;
    entry.Bits = row.MaxBits != 0 ? bits : 0;
    entry.Binary = false;
    entry.ByLength = false;
    return TSumLineKind::Entry;
}

TSumLineKind TSumParser::ParseSFVLine(std::string_view s, TSumEntry& entry) const {
    std::size_t end = s.size();
    while (end > 0 && IsWhite(s[end - 1]))
        --end;
    if (end == 0)
        return TSumLineKind::Ignored;
    std::size_t start = end;
    while (start > 0 && !IsWhite(s[start - 1]))
        --start;
    const std::string_view digest = s.substr(start, end - start);
    std::size_t nameEnd = start;
    while (nameEnd > 0 && IsWhite(s[nameEnd - 1]))
        --nameEnd;
    // The SFV layout comes only with a name that also gives its algorithm.
    const std::optional<TAlgorithm> algorithm = Chosen ? Chosen : Named;
    if (!algorithm || nameEnd == 0 || digest.size() != DigestTextLength(*algorithm) ||
        !AllHex(digest))
        return TSumLineKind::Improper;
    TakeName(s.substr(0, nameEnd), false, entry);
    entry.Digest = std::string(digest);
    entry.Algorithm = *algorithm;
    entry.Bits = 0;
    entry.Binary = false;
    entry.ByLength = false;
    return TSumLineKind::Entry;
}

// The name as written, unescaped when the line says so. Where the line was cut inside the name,
// its start stands for it, its escapes judged as far as they are whole.
bool TSumParser::TakeName(std::string_view written, bool escaped, TSumEntry& entry) const {
    const std::size_t at = static_cast<std::size_t>(written.data() - Line.data());
    entry.NameTooLong = Cut != std::string_view::npos && Cut < at + written.size();
    if (entry.NameTooLong) {
        written = written.substr(0, Cut > at ? Cut - at : 0);
        std::optional<std::string> start = escaped ? Unescaped(written) : std::string(written);
        if (!start && !written.empty()) // an escape cut in two
            start = Unescaped(written.substr(0, written.size() - 1));
        if (!start)
            return false;
        entry.Name = std::move(*start) + "...";
        return true;
    }
    std::optional<std::string> name = escaped ? Unescaped(written) : std::string(written);
    if (!name)
        return false;
    entry.Name = std::move(*name);
    return true;
}

TAlgorithmSet OtherAlgorithmsOfLine(const TSumEntry& entry) {
    TAlgorithmSet others;
    if (entry.ByLength)
        others = AlgorithmsOfDigestLength(entry.Digest.size());
    if (entry.Algorithm == TAlgorithm::CRC32)
        others.Add(TAlgorithm::CRC32ISO);
    others.Remove(entry.Algorithm);
    return others;
}
