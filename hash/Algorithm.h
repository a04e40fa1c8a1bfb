#pragma once

#include "hash/DigestEngine.h"
#include "hash/HashDispatch.h"
#include "hash/LaneHasher.h"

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
enum class TAlgorithm : uint8_t {
    CRC32,
    SHA1,
    SHA256,
    SHA512,
    MD5,
    CRC32ISO,
    SHA224,
    SHA384,
    SHA3_224,
    SHA3_256,
    SHA3_384,
    SHA3_512,
    BLAKE2b,
    BLAKE3,
    XXH32,
    XXH64,
    XXH3,
    XXH128,
    CRC32C,
    CRC64,
};
inline constexpr std::size_t AlgorithmCount = 20;

struct TAlgorithmInfo {
    TAlgorithm Id;
    // What -a takes ("sha256"); matched ignoring case and hyphens.
    std::string_view Name;
    // How people write it ("SHA-256"): in the window and in messages.
    std::string_view Title;
    // The tag of BSD tagged lines, "SHA256 (NAME) = DIGEST".
    std::string_view Tag;
    // Checksum-file names that stand for it, lower case: the part of the name before its first
    // dot (SHA256SUMS, SHA256SUMS.asc), and extensions after the last dot (*.sha256).
    std::span<const std::string_view> ListNames = {};
    std::span<const std::string_view> Extensions = {};
    // The digest's size; for an algorithm of variable length its default.
    int DigestBits;
    TDigestFactory Create;
    // The multi-buffer form (hash/LaneHasher.h) that hashes many small messages at once, if any.
    const TLaneFamily* Lanes = nullptr;
    // Whether reading ahead on a helper thread pays: not where the algorithm outruns the copy.
    bool ReadAhead;
    // Untagged lines whose digest has this one's length are read as this algorithm.
    bool LengthDefault;
    // The item of the window's algorithm group that chooses it; none where the window does not
    // offer it. Items 0 to 4 are the group's buttons, the others the entries of its list.
    std::optional<int> WindowItem;
    // An algorithm of variable length takes any multiple of 8 bits from MinBits to MaxBits;
    // 0 for the others.
    int MinBits = 0;
    int MaxBits = 0;
    // A length other than the default is written in the tag: "BLAKE2b-256 (NAME) = ...".
    bool SizedTag = false;
    // Lines are written tagged even when no tag was asked for.
    bool AlwaysTagged = false;
    // Untagged lines may carry the digest behind this prefix: "XXH3_DIGEST  NAME".
    std::string_view DigestPrefix = {};
    // The family -a takes with -l BITS for it ("sha2" with 224, "sha3" with 256...).
    std::string_view Family = {};
    // The runs the read loop hands the engine, where larger ones than the default pay (the
    // engine spreads them over its threads); 0 for the default.
    int64_t ReadBlock = 0;
};

// Every row, in TAlgorithm's order.
std::span<const TAlgorithmInfo> Algorithms();
// O(1).
const TAlgorithmInfo& InfoOf(TAlgorithm algorithm);
// The row whose Name matches (ignoring ASCII case and hyphens); none for an unknown name.
const TAlgorithmInfo* AlgorithmNamed(std::string_view name);
// The row the window's item chooses; none for an item no row has.
const TAlgorithmInfo* AlgorithmOfWindowItem(int item);
// The row of the family (-a sha2, sha3) whose digest has `bits` bits; none for another length
// or family.
const TAlgorithmInfo* AlgorithmOfFamily(std::string_view family, int bits);
// Whether the algorithm takes digests of that many bits: its size, or for one of variable length
// any multiple of 8 within its range.
bool TakesBits(const TAlgorithmInfo& row, int bits);
// The bits to make a digest of: the default for 0.
inline int BitsOrDefault(TAlgorithm algorithm, int bits) {
    return bits == 0 ? InfoOf(algorithm).DigestBits : bits;
}
// Characters of the digest's hexadecimal text, for the default size or the given one.
inline std::size_t DigestTextLength(TAlgorithm algorithm, int bits = 0) {
    return static_cast<std::size_t>(BitsOrDefault(algorithm, bits)) / 4;
}
// The tag of a tagged line of a digest of that many bits (0: the default).
std::string TagOf(TAlgorithm algorithm, int bits = 0);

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
    // Every member of the other set too.
    void Add(TAlgorithmSet others) { FBits |= others.FBits; }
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

// The digest of a buffer, as upper-case hexadecimal; bits as BitsOrDefault takes them. Runtime
// cost O(length).
std::string DigestOfBuffer(TAlgorithm algorithm, const void* data, std::size_t length,
                           int bits = 0);

// The same digest fed run by run, for input whose size is not known beforehand; the result
// equals DigestOfBuffer's over the concatenated runs.
class TIncrementalDigest {
public:
    explicit TIncrementalDigest(TAlgorithm algorithm, int bits = 0);
    void Feed(const void* data, std::size_t length);
    // Upper-case hexadecimal; call once.
    std::string Finish();

private:
    int FBits;
    std::unique_ptr<TDigestEngine> FEngine;
};
