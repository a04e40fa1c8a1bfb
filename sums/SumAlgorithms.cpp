/*
 * Reads what checksum text says about algorithms, from the shared algorithm table. Digest lengths
 * map to algorithms, a tagged line's leading tag is matched, and a file name is read for whether
 * it is a list, its layout and its algorithm. SumFileHintOfName lowercases the last component and
 * checks, in order: signature extensions, the SFV extension, algorithm extensions, list-name stems
 * and the CHECKSUM forms. A later match overwrites an earlier one, so a list name beats an
 * extension.
 */
#include "sums/SumAlgorithms.h"

#include "platform/AsciiText.h"

#include <algorithm>
#include <span>
#include <string>

namespace {

// The extension of checksum files in the SFV layout.
constexpr std::string_view SFVExtension = "sfv";
// The name of lists in the tagged layout, whatever their algorithm: alone, as an extension, or
// after a hyphen (NAME-CHECKSUM).
constexpr std::string_view TaggedListName = "checksum";
// Extensions of signatures kept beside the list they sign.
constexpr std::string_view SignatureExtensions[] = {"gpg", "sig", "sign"};

bool Holds(std::span<const std::string_view> names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

std::optional<TAlgorithm> AlgorithmOfDigestLength(std::size_t length) {
    // The first row, in table order, that is the default for this length wins.
    for (const TAlgorithmInfo& row : Algorithms())
        if (row.LengthDefault && DigestTextLength(row.Id) == length)
            return row.Id;
    return std::nullopt;
}

TAlgorithmSet AlgorithmsOfDigestLength(std::size_t length) {
    TAlgorithmSet set;
    for (const TAlgorithmInfo& row : Algorithms())
        if (DigestTextLength(row.Id) == length)
            set.Add(row.Id);
    return set;
}

std::optional<TTagMatch> TagAtStart(std::string_view text) {
    for (const TAlgorithmInfo& row : Algorithms()) {
        if (!text.starts_with(row.Tag))
            continue;
        TTagMatch match{row.Id, row.Tag.size()};
        // A sized tag takes '-' and digits: "BLAKE2b-256 (" matches with Length 11 and Bits 256.
        // Digits stop being read once bits reaches 100000, so a longer number fails the match
        // rather than overflowing. A '-' with no digits rejects this row and tries the next.
        if (row.SizedTag && match.Length < text.size() && text[match.Length] == '-') {
            std::size_t end = match.Length + 1;
            int bits = 0;
            while (end < text.size() && text[end] >= '0' && text[end] <= '9' && bits < 100000)
                bits = bits * 10 + (text[end++] - '0');
            if (end == match.Length + 1)
                continue;
            match = {row.Id, end, bits};
        }
        // A tag ends where the name begins: "XXH3" is not the start of "XXH32 (".
        if (match.Length < text.size() && (text[match.Length] == ' ' || text[match.Length] == '('))
            return match;
    }
    return std::nullopt;
}

TSumFileHint SumFileHintOfName(std::string_view path) {
    // Both separators are taken, so a Windows path's folders are dropped on every system.
    const std::size_t slash = path.find_last_of("/\\");
    const std::string name = AsciiLowerCase(
        std::string(slash == std::string_view::npos ? path : path.substr(slash + 1)));
    // The stem runs to the first dot and the extension from the last: sha256sums.txt.asc has the
    // stem sha256sums and the extension asc.
    const std::size_t firstDot = name.find('.');
    const std::size_t lastDot = name.rfind('.');
    const std::string_view stem = std::string_view(name).substr(0, firstDot);
    const std::string_view extension = lastDot == std::string::npos
                                           ? std::string_view()
                                           : std::string_view(name).substr(lastDot + 1);

    TSumFileHint hint;
    // Only gpg, sig and sign give the empty hint here; an .asc name goes on, so SHA256SUMS.asc is
    // judged by its stem.
    if (Holds(SignatureExtensions, extension))
        return hint;
    hint.SFV = extension == SFVExtension;
    // The layout's extension decides alone; otherwise a list name wins over an extension.
    for (const TAlgorithmInfo& row : Algorithms())
        if (Holds(row.Extensions, extension))
            hint.Algorithm = row.Id;
    if (hint.Algorithm && !hint.SFV) {
        const std::string_view original =
            slash == std::string_view::npos ? path : path.substr(slash + 1);
        // Cut from the name as given, not lowercased, so its case matches the file:
        // X.tar.gz.SHA512 gives X.tar.gz.
        hint.Beside = std::string(original.substr(0, lastDot));
    }
    // In the SFV layout the stem is not consulted.
    if (!hint.SFV)
        for (const TAlgorithmInfo& row : Algorithms())
            if (Holds(row.ListNames, stem))
                hint.Algorithm = row.Id;
    if (stem == TaggedListName && firstDot != std::string::npos) {
        // CHECKSUM.SHA512-FreeBSD-14.0-RELEASE-amd64: the algorithm before the first hyphen.
        const std::string_view after = std::string_view(name).substr(firstDot + 1);
        // Example: for checksum.sha512-freebsd-14.0, after is sha512-freebsd-14.0 and word is
        // sha512.
        const std::string_view word = after.substr(0, after.find_first_of("-."));
        for (const TAlgorithmInfo& row : Algorithms())
            if (Holds(row.Extensions, word))
                hint.Algorithm = row.Id;
    }
    // Example: foo-checksum ends with checksum after a '-'. The size test keeps the index in range
    // for a name that is checksum alone.
    const bool hyphenTagged = name.size() > TaggedListName.size() &&
                              name.ends_with(TaggedListName) &&
                              name[name.size() - TaggedListName.size() - 1] == '-';
    hint.List =
        hint.Algorithm || stem == TaggedListName || extension == TaggedListName || hyphenTagged;
    if (hint.Algorithm)
        return hint;
    // Reached only when no algorithm was found. The stem is tried before the extension, and any
    // unsupported algorithm found marks the name as a list.
    hint.Unsupported = MissingAlgorithmOfListName(stem);
    if (hint.Unsupported.empty() && !extension.empty())
        hint.Unsupported = MissingAlgorithmOfListName(extension);
    hint.List = hint.List || !hint.Unsupported.empty();
    return hint;
}
