#include "hash/Algorithm.h"

#include "hash/CRC.h"
#include "hash/DigFmt.h"
#include "hash/DigHash.h"

#include <algorithm>

namespace {

// The engine's hash classes count in 32 bits per call; larger runs go in pieces.
constexpr std::size_t FeedPiece = std::size_t{1} << 30;

template <class THash>
class THashClassEngine final : public TDigestEngine {
public:
    THashClassEngine() : FHash(THash::Class().Create()) { FHash->StartDigest(); }
    void Feed(const uint8_t* data, std::size_t length) override {
        for (std::size_t done = 0; done < length; done += FeedPiece)
            FHash->Feed(data + done, static_cast<int32_t>(std::min(FeedPiece, length - done)));
    }
    void Finish(uint8_t* digest) override {
        FHash->FinishDigest();
        std::copy_n(FHash->DigestBytes(), FHash->DigestLength(), digest);
    }

private:
    std::unique_ptr<TDigHash> FHash;
};

template <class THash>
std::unique_ptr<TDigestEngine> NewHashClassEngine(int) {
    return std::make_unique<THashClassEngine<THash>>();
}

// A kind of the CRC table; its checksum's bytes most significant first, as "%08X" writes it.
template <CRCKind Kind>
class TCRCEngine final : public TDigestEngine {
public:
    TCRCEngine() {
        CRCPrepareKind(FState, Kind);
        FChecksum = CRCFeed(FState, nullptr, 0);
    }
    void Feed(const uint8_t* data, std::size_t length) override {
        for (std::size_t done = 0; done < length; done += FeedPiece)
            FChecksum = CRCFeed(FState, data + done,
                                static_cast<uint32_t>(std::min(FeedPiece, length - done)));
    }
    void Finish(uint8_t* digest) override {
        for (int i = 0; i < 4; ++i)
            digest[i] = static_cast<uint8_t>(FChecksum >> (24 - 8 * i));
    }

private:
    CRCState FState;
    uint32_t FChecksum = 0;
};

template <CRCKind Kind>
std::unique_ptr<TDigestEngine> NewCRCEngine(int) {
    return std::make_unique<TCRCEngine<Kind>>();
}

constexpr std::string_view MD5Lists[] = {"md5sums"};
constexpr std::string_view MD5Extensions[] = {"md5"};
constexpr std::string_view SHA1Lists[] = {"sha1sums"};
constexpr std::string_view SHA1Extensions[] = {"sha1"};
constexpr std::string_view SHA256Lists[] = {"sha256sums"};
constexpr std::string_view SHA256Extensions[] = {"sha256"};
constexpr std::string_view SHA512Lists[] = {"sha512sums"};
constexpr std::string_view SHA512Extensions[] = {"sha512"};
constexpr std::string_view CRC32ISOExtensions[] = {"sfv"};

// CRC32 is this program's own (kind 7 of the CRC table, check value 7DC08C09), tagged so that no
// other tool's CRC is taken for it; CRC32ISO is the CRC-32 of other tools and of .sfv files
// (kind 8, CRC-32/ISO-HDLC, check value CBF43926), which write it under the tag CRC32.
const TAlgorithmInfo Table[] = {
    {TAlgorithm::CRC32,
     "crc32",
     "CRC32",
     "CORVANTH-CRC32",
     {},
     {},
     32,
     NewCRCEngine<7>,
     std::nullopt,
     false,
     true,
     0},
    {TAlgorithm::SHA1, "sha1", "SHA-1", "SHA1", SHA1Lists, SHA1Extensions, 160,
     NewHashClassEngine<THash_SHA1>, TCompressAlgorithm::SHA1, true, true, 1},
    {TAlgorithm::SHA256, "sha256", "SHA-256", "SHA256", SHA256Lists, SHA256Extensions, 256,
     NewHashClassEngine<THash_SHA256>, TCompressAlgorithm::SHA256, true, true, 2},
    {TAlgorithm::SHA512, "sha512", "SHA-512", "SHA512", SHA512Lists, SHA512Extensions, 512,
     NewHashClassEngine<THash_SHA512>, std::nullopt, true, true, 3},
    {TAlgorithm::MD5, "md5", "MD5", "MD5", MD5Lists, MD5Extensions, 128,
     NewHashClassEngine<THash_MD5>, TCompressAlgorithm::MD5, true, true, 4},
    {TAlgorithm::CRC32ISO,
     "crc32-iso",
     "CRC-32",
     "CRC32",
     {},
     CRC32ISOExtensions,
     32,
     NewCRCEngine<8>,
     std::nullopt,
     false,
     false,
     std::nullopt},
};
static_assert(std::size(Table) == AlgorithmCount);

// Checksum files of algorithms this program does not compute, by name or extension.
constexpr std::pair<std::string_view, std::string_view> MissingListNames[] = {
    {"b2sums", "BLAKE2"},      {"b3sums", "BLAKE3"}, {"sha224sums", "SHA-224"},
    {"sha384sums", "SHA-384"}, {"b2", "BLAKE2"},     {"b3", "BLAKE3"},
    {"blake2", "BLAKE2"},      {"blake3", "BLAKE3"}, {"sha224", "SHA-224"},
    {"sha384", "SHA-384"},     {"sha3", "SHA-3"},
};

// Lower case without hyphens, so "SHA-256" is taken too.
std::string NormalisedName(std::string_view value) {
    std::string result;
    for (char c : value)
        if (c != '-')
            result += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return result;
}

} // namespace

std::span<const TAlgorithmInfo> Algorithms() {
    return Table;
}

const TAlgorithmInfo& InfoOf(TAlgorithm algorithm) {
    return Table[static_cast<std::size_t>(algorithm)];
}

const TAlgorithmInfo* AlgorithmNamed(std::string_view name) {
    const std::string wanted = NormalisedName(name);
    for (const TAlgorithmInfo& row : Table)
        if (NormalisedName(row.Name) == wanted)
            return &row;
    return nullptr;
}

const TAlgorithmInfo* AlgorithmOfWindowItem(int item) {
    for (const TAlgorithmInfo& row : Table)
        if (row.WindowItem == item)
            return &row;
    return nullptr;
}

std::string_view MissingAlgorithmOfListName(std::string_view lowerCaseName) {
    for (const auto& [name, title] : MissingListNames)
        if (name == lowerCaseName)
            return title;
    return {};
}

std::optional<TAlgorithm> TAlgorithmSet::First() const {
    for (const TAlgorithmInfo& row : Table)
        if (Has(row.Id))
            return row.Id;
    return std::nullopt;
}

std::string DigestOfBuffer(TAlgorithm algorithm, const void* data, std::size_t length) {
    TIncrementalDigest digest(algorithm);
    digest.Feed(data, length);
    return digest.Finish();
}

TIncrementalDigest::TIncrementalDigest(TAlgorithm algorithm)
    : FAlgorithm(algorithm), FEngine(InfoOf(algorithm).Create(InfoOf(algorithm).DigestBits)) {}

void TIncrementalDigest::Feed(const void* data, std::size_t length) {
    FEngine->Feed(static_cast<const uint8_t*>(data), length);
}

std::string TIncrementalDigest::Finish() {
    return DigestText(*FEngine, InfoOf(FAlgorithm).DigestBits);
}

std::string DigestText(TDigestEngine& engine, int bits) {
    const int bytes = bits / 8;
    std::string digest(static_cast<std::size_t>(bytes), '\0');
    engine.Finish(reinterpret_cast<uint8_t*>(digest.data()));
    std::string text = TFormat_HEX::FormatBytes(digest.data(), bytes);
    WipeByteString(digest);
    return text;
}
