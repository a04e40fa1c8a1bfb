#include "sums/SumAlgorithms.h"

#include "platform/AsciiText.h"

#include <algorithm>
#include <span>
#include <string>

namespace {

// The extension of checksum files in the SFV layout.
constexpr std::string_view SFVExtension = "sfv";

bool Holds(std::span<const std::string_view> names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

std::optional<TAlgorithm> AlgorithmOfDigestLength(std::size_t length) {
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
    const std::size_t slash = path.find_last_of("/\\");
    const std::string name = AsciiLowerCase(
        std::string(slash == std::string_view::npos ? path : path.substr(slash + 1)));
    const std::size_t firstDot = name.find('.');
    const std::size_t lastDot = name.rfind('.');
    const std::string_view stem = std::string_view(name).substr(0, firstDot);
    const std::string_view extension = lastDot == std::string::npos
                                           ? std::string_view()
                                           : std::string_view(name).substr(lastDot + 1);

    TSumFileHint hint;
    hint.SFV = extension == SFVExtension;
    // The layout's extension decides alone; otherwise a list name wins over an extension.
    for (const TAlgorithmInfo& row : Algorithms())
        if (Holds(row.Extensions, extension))
            hint.Algorithm = row.Id;
    if (!hint.SFV)
        for (const TAlgorithmInfo& row : Algorithms())
            if (Holds(row.ListNames, stem))
                hint.Algorithm = row.Id;
    if (hint.Algorithm)
        return hint;
    hint.Unsupported = MissingAlgorithmOfListName(stem);
    if (hint.Unsupported.empty() && !extension.empty())
        hint.Unsupported = MissingAlgorithmOfListName(extension);
    return hint;
}
