#include "sums/SumParser.h"

#include <algorithm>
#include <utility>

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

bool IsAsciiAlphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// "Hash: SHA256", "Version: ...": a header of OpenPGP armour.
bool IsArmourHeader(std::string_view line) {
    const std::size_t colon = line.find(": ");
    return colon != std::string_view::npos && colon > 0 &&
           std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon),
                       [](char c) { return IsAsciiAlphanumeric(c) || c == '-'; });
}

// A line of an armoured block's base64 body, or its "=CRC" line.
bool IsArmourBody(std::string_view line) {
    return std::all_of(line.begin(), line.end(), [](char c) {
        return IsAsciiAlphanumeric(c) || c == '+' || c == '/' || c == '=';
    });
}

char At(std::string_view text, std::size_t i) {
    return i < text.size() ? text[i] : '\0';
}

} // namespace

TSumParser::TSumParser(const TSumFileHint& hint, std::optional<TAlgorithm> chosen,
                       bool fromStandardInput, int chosenBits)
    : SFV(hint.SFV), Named(hint.Algorithm), Chosen(chosen), ChosenBits(chosenBits),
      FromStandardInput(fromStandardInput), Beside(hint.Beside) {}

TSumLineKind TSumParser::Parse(const TSumRawLine& line, TSumEntry& entry) {
    std::string_view text = line.Text;
    Cut = line.Overlong ? line.CutAt : std::string_view::npos;
    if (!PassArmour(text))
        return TSumLineKind::Ignored;
    if (Cut != std::string_view::npos)
        Cut -= line.Text.size() - text.size(); // a dash escape taken off
    Line = text;
    std::optional<TSumLineKind> kind;
    if (Wrapped) {
        kind = ContinueWrapped(text, entry);
        if (!kind) {
            Unfinished = WrappedLine;
            Wrapped.reset();
        }
    }
    if (!kind) {
        entry.BesideList = false;
        kind = ParseLine(text, entry);
        if (Wrapped)
            WrappedLine = line.Number;
        else if (*kind == TSumLineKind::Ignored && text.starts_with('#'))
            TakeSizeComment(text.substr(1));
    }
    if (*kind == TSumLineKind::Entry) {
        const auto size = Sizes.find(entry.Name);
        entry.Size = size == Sizes.end() ? std::nullopt : std::optional(size->second);
    }
    return *kind;
}

void TSumParser::Finish() {
    if (Wrapped)
        Unfinished = WrappedLine;
    Wrapped.reset();
}

std::optional<std::uint64_t> TSumParser::TakeUnfinished() {
    return std::exchange(Unfinished, std::nullopt);
}

// Whether the line is to be read: false for armour. A dash-escaped line of a clear-signed list
// loses its escape. A line that cannot belong to the armour around it ends that armour and is
// read, so that a header without its empty line, or a block cut short, hides no lines.
bool TSumParser::PassArmour(std::string_view& text) {
    std::string_view trimmed = text;
    while (!trimmed.empty() && IsWhite(trimmed.back()))
        trimmed.remove_suffix(1);
    switch (Armour) {
    case TArmour::Header: // "Hash: SHA256" and the like, up to the first empty line
        if (trimmed.empty()) {
            Armour = TArmour::Signed;
            return false;
        }
        if (IsArmourHeader(trimmed))
            return false;
        Armour = TArmour::Signed;
        break;
    case TArmour::Block:
        if (trimmed.starts_with("-----END PGP ")) {
            Armour = TArmour::None;
            return false;
        }
        if (trimmed.empty() || IsArmourHeader(trimmed) || IsArmourBody(trimmed))
            return false;
        Armour = TArmour::None;
        break;
    case TArmour::None:
    case TArmour::Signed:
        break;
    }
    if (Armour == TArmour::None && trimmed == "-----BEGIN PGP SIGNED MESSAGE-----") {
        Armour = TArmour::Header;
        return false;
    }
    if (trimmed.starts_with("-----BEGIN PGP ")) {
        Armour = TArmour::Block;
        return false;
    }
    if (Armour == TArmour::Signed && text.starts_with("- "))
        text.remove_prefix(2);
    return true;
}

// "# NAME: SIZE bytes", as lists that give sizes write them; other comments say nothing.
bool TSumParser::TakeSizeComment(std::string_view comment) {
    constexpr std::string_view unit = " bytes";
    constexpr std::size_t maxSizes = 4096; // a list names far fewer files in its comments
    while (!comment.empty() && IsWhite(comment.front()))
        comment.remove_prefix(1);
    while (!comment.empty() && IsWhite(comment.back()))
        comment.remove_suffix(1);
    const std::size_t colon = comment.rfind(": ");
    if (colon == 0 || colon == std::string_view::npos || !comment.ends_with(unit))
        return false;
    const std::string_view number =
        comment.substr(colon + 2, comment.size() - unit.size() - colon - 2);
    if (number.empty() || number.size() > 19 ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    if (Sizes.size() >= maxSizes)
        return false;
    Sizes[std::string(comment.substr(0, colon))] = std::stoull(std::string(number));
    return true;
}

TSumLineKind TSumParser::ParseLine(std::string_view text, TSumEntry& entry) {
    if (text.empty() || text.front() == (SFV ? ';' : '#'))
        return TSumLineKind::Ignored;
    if (text.find('\0') != std::string_view::npos)
        return TSumLineKind::Improper;
    if (SFV)
        return ParseSFVLine(text, entry);
    const int reversed = Reversed;
    TSumLineKind kind = ParseListLine(text, entry);
    if (kind == TSumLineKind::Improper) {
        // The layouts of one digest to a list are tried last, and leave the file's layout open.
        kind = ParseDigestAlone(text, entry);
        if (kind == TSumLineKind::Improper)
            kind = StartWrapped(text, entry);
        if (kind != TSumLineKind::Improper)
            Reversed = reversed;
    }
    if (kind == TSumLineKind::Entry && FromStandardInput && entry.Name == "-")
        return TSumLineKind::Improper;
    return kind;
}

// "DIGEST" alone: the digest of the file the list is named after.
TSumLineKind TSumParser::ParseDigestAlone(std::string_view s, TSumEntry& entry) const {
    while (!s.empty() && IsWhite(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsWhite(s.back()))
        s.remove_suffix(1);
    if (Beside.empty() || FromStandardInput || s.empty() || !AllHex(s))
        return TSumLineKind::Improper;
    const std::optional<TAlgorithm> algorithm =
        NamedAlgorithm() ? NamedAlgorithm() : AlgorithmOfDigestLength(s.size());
    if (!algorithm)
        return TSumLineKind::Improper;
    const TAlgorithmInfo& row = InfoOf(*algorithm);
    const int bits =
        row.MaxBits != 0 ? static_cast<int>(std::min<std::size_t>(s.size(), 100000) * 4) : 0;
    if (row.MaxBits != 0 ? !TakesBits(row, bits) || (ChosenBits != 0 && bits != ChosenBits)
                         : s.size() != DigestTextLength(*algorithm))
        return TSumLineKind::Improper;
    entry.Digest = std::string(s);
    entry.Name = Beside;
    entry.Algorithm = *algorithm;
    entry.Bits = bits;
    entry.Binary = false;
    entry.NameTooLong = false;
    entry.BesideList = true;
    return TSumLineKind::Entry;
}

// "NAME: 1D0F284E FE3EDEA4 ...", the digest in groups of any size, perhaps on the lines after
// the name. Only where the algorithm is known beforehand, as that tells where the digest ends.
TSumLineKind TSumParser::StartWrapped(std::string_view s, TSumEntry& entry) {
    const std::optional<TAlgorithm> algorithm = NamedAlgorithm();
    while (!s.empty() && IsWhite(s.back()))
        s.remove_suffix(1);
    const std::size_t colon = s.ends_with(':') ? s.size() - 1 : s.rfind(": ");
    if (!algorithm || InfoOf(*algorithm).MaxBits != 0 || colon == 0 ||
        colon == std::string_view::npos)
        return TSumLineKind::Improper;
    Wrapped.emplace();
    if (!TakeName(s.substr(0, colon), false, *Wrapped)) {
        Wrapped.reset();
        return TSumLineKind::Improper;
    }
    Wrapped->Algorithm = *algorithm;
    if (const std::optional<TSumLineKind> kind = ContinueWrapped(s.substr(colon + 1), entry))
        return *kind;
    Wrapped.reset();
    return TSumLineKind::Improper;
}

// The next part of a wrapped digest: Ignored while it lacks digits, Entry once it is whole,
// Improper when it has too many; none for a line that holds anything but digits and blanks.
std::optional<TSumLineKind> TSumParser::ContinueWrapped(std::string_view s, TSumEntry& entry) {
    if (!std::all_of(s.begin(), s.end(), [](char c) { return IsHexDigit(c) || IsWhite(c); }))
        return std::nullopt;
    std::string& digest = Wrapped->Digest;
    for (char c : s)
        if (IsHexDigit(c))
            digest += c;
    const std::size_t length = DigestTextLength(Wrapped->Algorithm);
    if (digest.size() < length)
        return TSumLineKind::Ignored;
    const bool whole = digest.size() == length;
    if (whole) {
        entry = std::move(*Wrapped);
        entry.Bits = 0;
        entry.Binary = false;
    }
    Wrapped.reset();
    return whole ? TSumLineKind::Entry : TSumLineKind::Improper;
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
