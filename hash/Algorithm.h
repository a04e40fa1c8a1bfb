#pragma once

#include "hash/DigestEngine.h"
#include "hash/HashDispatch.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The table of algorithms: everything the program knows of each algorithm, in one row. The
// command line, the checksum files, the worker and the window read it; outside the table and the
// kernels no code switches on an algorithm or spells its names.

// An algorithm's identity. The values index arrays kept per algorithm (TAlgorithmMap) and never
// leave the process: files and settings store names or the window's item numbers instead.
enum class TAlgorithm : uint8_t { CRC32, SHA1, SHA256, SHA512, MD5, CRC32ISO };
inline constexpr std::size_t AlgorithmCount = 6;

struct TAlgorithmInfo {
    TAlgorithm Id;
    // What -a takes ("sha256"); matched ignoring case and hyphens.
    std::string_view Name;
    // How people write it ("SHA-256"): in the window and in messages.
    std::string_view Title;
    // The tag of BSD tagged lines, "SHA256 (NAME) = DIGEST". No tag is a prefix of another.
    std::string_view Tag;
    // Checksum-file names that stand for it, lower case: the part of the name before its first
    // dot (SHA256SUMS, SHA256SUMS.asc), and extensions after the last dot (*.sha256).
    std::span<const std::string_view> ListNames;
    std::span<const std::string_view> Extensions;
    int DigestBits;
    TDigestFactory Create;
    // The compression whose multi-buffer form (hash/LaneHasher.h) hashes many small messages at
    // once, if any.
    std::optional<TCompressAlgorithm> Lanes;
    // Whether reading ahead on a helper thread pays: not where the algorithm outruns the copy.
    bool ReadAhead;
    // Untagged lines whose digest has this one's length are read as this algorithm.
    bool LengthDefault;
    // The item of the window's algorithm group that chooses it; none where the window does not
    // offer it.
    std::optional<int> WindowItem;
};

// Every row, in TAlgorithm's order.
std::span<const TAlgorithmInfo> Algorithms();
// O(1).
const TAlgorithmInfo& InfoOf(TAlgorithm algorithm);
// The row whose Name matches (ignoring ASCII case and hyphens); none for an unknown name.
const TAlgorithmInfo* AlgorithmNamed(std::string_view name);
// The row the window's item chooses; none for an item no row has.
const TAlgorithmInfo* AlgorithmOfWindowItem(int item);
// Characters of the digest's hexadecimal text.
inline std::size_t DigestTextLength(TAlgorithm algorithm) {
    return static_cast<std::size_t>(InfoOf(algorithm).DigestBits) / 4;
}

// Checksum-file names of algorithms this program does not compute, for a clear refusal: the
// algorithm as people write it, or empty for a name no such algorithm has. Lower-case stem or
// extension, as ListNames and Extensions hold them.
std::string_view MissingAlgorithmOfListName(std::string_view lowerCaseName);

// A value per algorithm, indexed by TAlgorithm.
template <class T>
class TAlgorithmMap {
public:
    T& operator[](TAlgorithm algorithm) { return FValues[static_cast<std::size_t>(algorithm)]; }
    const T& operator[](TAlgorithm algorithm) const {
        return FValues[static_cast<std::size_t>(algorithm)];
    }

private:
    std::array<T, AlgorithmCount> FValues{};
};

// A set of algorithms.
class TAlgorithmSet {
public:
    static_assert(AlgorithmCount <= 32);
    bool Has(TAlgorithm algorithm) const { return (FBits & Bit(algorithm)) != 0; }
    void Add(TAlgorithm algorithm) { FBits |= Bit(algorithm); }
    void Remove(TAlgorithm algorithm) { FBits &= ~Bit(algorithm); }
    bool Empty() const { return FBits == 0; }
    // The member first in table order; none when empty.
    std::optional<TAlgorithm> First() const;
    bool operator==(const TAlgorithmSet&) const = default;

private:
    static uint32_t Bit(TAlgorithm algorithm) { return uint32_t{1} << static_cast<int>(algorithm); }
    uint32_t FBits = 0;
};

// Finishes the engine, made for a digest of `bits` bits, and returns the digest as upper-case
// hexadecimal.
std::string DigestText(TDigestEngine& engine, int bits);

// The digest of a buffer, as upper-case hexadecimal. Runtime cost O(length).
std::string DigestOfBuffer(TAlgorithm algorithm, const void* data, std::size_t length);

// The same digest fed run by run, for input whose size is not known beforehand; the result
// equals DigestOfBuffer's over the concatenated runs.
class TIncrementalDigest {
public:
    explicit TIncrementalDigest(TAlgorithm algorithm);
    void Feed(const void* data, std::size_t length);
    // Upper-case hexadecimal; call once.
    std::string Finish();

private:
    TAlgorithm FAlgorithm;
    std::unique_ptr<TDigestEngine> FEngine;
};
