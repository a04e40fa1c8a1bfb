#include "sums/SumAlgorithms.h"

#include "platform/AsciiText.h"

#include <array>
#include <string>
#include <utility>

namespace {

constexpr std::array<std::pair<std::string_view, TAlgorithm>, 6> Tags{{
    {"MD5", TAlgorithm::MD5},
    {"SHA1", TAlgorithm::SHA1},
    {"SHA256", TAlgorithm::SHA256},
    {"SHA512", TAlgorithm::SHA512},
    {"CRC32", TAlgorithm::CRC32ISO},
    {"CORVANTH-CRC32", TAlgorithm::CRC32},
}};

// Names (the part before the first dot) and extensions, lower case.
constexpr std::array<std::pair<std::string_view, TAlgorithm>, 4> ListNames{{
    {"md5sums", TAlgorithm::MD5},
    {"sha1sums", TAlgorithm::SHA1},
    {"sha256sums", TAlgorithm::SHA256},
    {"sha512sums", TAlgorithm::SHA512},
}};
constexpr std::array<std::pair<std::string_view, TAlgorithm>, 4> Extensions{{
    {"md5", TAlgorithm::MD5},
    {"sha1", TAlgorithm::SHA1},
    {"sha256", TAlgorithm::SHA256},
    {"sha512", TAlgorithm::SHA512},
}};
// Checksum files of algorithms this program does not compute, by name or extension.
constexpr std::array<std::pair<std::string_view, std::string_view>, 11> UnsupportedNames{{
    {"b2sums", "BLAKE2"},
    {"b3sums", "BLAKE3"},
    {"sha224sums", "SHA-224"},
    {"sha384sums", "SHA-384"},
    {"b2", "BLAKE2"},
    {"b3", "BLAKE3"},
    {"blake2", "BLAKE2"},
    {"blake3", "BLAKE3"},
    {"sha224", "SHA-224"},
    {"sha384", "SHA-384"},
    {"sha3", "SHA-3"},
}};

} // namespace

std::size_t DigestTextLength(TAlgorithm algorithm) {
    switch (algorithm) {
    case TAlgorithm::CRC32:
    case TAlgorithm::CRC32ISO:
        return 8;
    case TAlgorithm::SHA1:
        return 40;
    case TAlgorithm::SHA256:
        return 64;
    case TAlgorithm::SHA512:
        return 128;
    case TAlgorithm::MD5:
        break;
    }
    return 32;
}

std::optional<TAlgorithm> AlgorithmOfDigestLength(std::size_t length) {
    for (const TAlgorithm algorithm : {TAlgorithm::CRC32, TAlgorithm::MD5, TAlgorithm::SHA1,
                                       TAlgorithm::SHA256, TAlgorithm::SHA512})
        if (DigestTextLength(algorithm) == length)
            return algorithm;
    return std::nullopt;
}

std::string_view SumTag(TAlgorithm algorithm) {
    for (const auto& [tag, tagged] : Tags)
        if (tagged == algorithm)
            return tag;
    return "MD5";
}

std::optional<TTagMatch> TagAtStart(std::string_view text) {
    for (const auto& [tag, algorithm] : Tags)
        if (text.starts_with(tag))
            return TTagMatch{algorithm, tag.size()};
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
    if (extension == "sfv") {
        hint.SFV = true;
        hint.Algorithm = TAlgorithm::CRC32ISO;
        return hint;
    }
    for (const auto& [known, algorithm] : Extensions)
        if (extension == known)
            hint.Algorithm = algorithm;
    for (const auto& [known, algorithm] : ListNames)
        if (stem == known)
            hint.Algorithm = algorithm;
    if (hint.Algorithm)
        return hint;
    for (const auto& [known, algorithmName] : UnsupportedNames)
        if (stem == known || extension == known)
            hint.Unsupported = algorithmName;
    return hint;
}
