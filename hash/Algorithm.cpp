/*
 * Builds the table of every algorithm the program knows and the lookups over it, and adapts two
 * kinds of hash code to the TDigestEngine interface: hash classes of the engine, and kinds of the
 * CRC table. Each row's Create factory makes an engine. TIncrementalDigest resolves the digest's
 * bits, asks the row's factory for an engine, forwards each Feed to it, and on Finish hands it to
 * DigestText. DigestText has the engine write its raw bytes, formats them as upper-case
 * hexadecimal and wipes the raw copy. Rows must sit in TAlgorithm's order, because InfoOf and the
 * TAlgorithmSet code index and scan the table by position.
 */
#include "hash/Algorithm.h"

#include "hash/BLAKE2b.h"
#include "hash/BLAKE3Digest.h"
#include "hash/CRC.h"
#include "hash/CRCExtra.h"
#include "hash/DigFmt.h"
#include "hash/DigHash.h"
#include "hash/SHA3.h"
#include "hash/XXHashDigest.h"

#include <algorithm>

namespace {

// The engine's hash classes count in 32 bits per call; larger runs go in pieces.
constexpr std::size_t FeedPiece = std::size_t{1} << 30;

// Adapts a hash class of fixed length. The constructor creates the hash and starts the digest, so
// Feed may be called at once. Feed splits long runs into FeedPiece pieces so that each count fits
// the class's int32_t; for example, a run of 3·2^30 + 5 bytes goes in four calls of 2^30, 2^30,
// 2^30 and 5 bytes. Finish copies DigestLength bytes, so the caller's buffer must hold that many.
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

// The bits argument is ignored: only algorithms of fixed length use this factory.
template <class THash>
std::unique_ptr<TDigestEngine> NewHashClassEngine(int) {
    return std::make_unique<THashClassEngine<THash>>();
}

// A kind of the CRC table; its checksum's bytes most significant first, as "%08X" writes it.
template <CRCKind Kind>
class TCRCEngine final : public TDigestEngine {
public:
    // Feeding no bytes yields the starting checksum, so Finish without any Feed gives the checksum
    // of empty input.
    TCRCEngine() {
        CRCPrepareKind(FState, Kind);
        FChecksum = CRCFeed(FState, nullptr, 0);
    }
    // Pieces of at most 2^30 bytes keep each count within the uint32_t that CRCFeed takes; each
    // call returns the running checksum, and only the last one is kept.
    void Feed(const uint8_t* data, std::size_t length) override {
        for (std::size_t done = 0; done < length; done += FeedPiece)
            FChecksum = CRCFeed(FState, data + done,
                                static_cast<uint32_t>(std::min(FeedPiece, length - done)));
    }
    // The most significant byte comes first: a checksum of 0xCBF43926 becomes the bytes CB F4 39
    // 26, which format as "CBF43926", the same text "%08X" gives.
    void Finish(uint8_t* digest) override {
        for (int i = 0; i < 4; ++i)
            digest[i] = static_cast<uint8_t>(FChecksum >> (24 - 8 * i));
    }

private:
    // CRC table state for Kind, set up once in the constructor and carried across Feed calls.
    CRCState FState;
    uint32_t FChecksum = 0;
};

// The bits argument is ignored: a CRC here always yields 4 bytes.
template <CRCKind Kind>
std::unique_ptr<TDigestEngine> NewCRCEngine(int) {
    return std::make_unique<TCRCEngine<Kind>>();
}

// Lower-case names and extensions that rows reference as spans. Each array is constexpr with
// static storage, so the spans never dangle.
constexpr std::string_view MD5Lists[] = {"md5sums"};
constexpr std::string_view MD5Extensions[] = {"md5"};
constexpr std::string_view SHA1Lists[] = {"sha1sums"};
constexpr std::string_view SHA1Extensions[] = {"sha1"};
constexpr std::string_view SHA224Lists[] = {"sha224sums"};
constexpr std::string_view SHA224Extensions[] = {"sha224"};
constexpr std::string_view SHA256Lists[] = {"sha256sums", "shasums256"};
constexpr std::string_view SHA256Extensions[] = {"sha256"};
constexpr std::string_view SHA384Lists[] = {"sha384sums"};
constexpr std::string_view SHA384Extensions[] = {"sha384"};
constexpr std::string_view SHA512Lists[] = {"sha512sums"};
constexpr std::string_view SHA512Extensions[] = {"sha512"};
constexpr std::string_view SHA3_224Extensions[] = {"sha3-224"};
constexpr std::string_view SHA3_256Extensions[] = {"sha3-256"};
constexpr std::string_view SHA3_384Extensions[] = {"sha3-384"};
constexpr std::string_view SHA3_512Extensions[] = {"sha3-512"};
constexpr std::string_view BLAKE2bLists[] = {"b2sums"};
constexpr std::string_view BLAKE2bExtensions[] = {"b2", "blake2b"};
constexpr std::string_view BLAKE3Lists[] = {"b3sums"};
constexpr std::string_view BLAKE3Extensions[] = {"b3", "blake3"};
constexpr std::string_view XXH32Extensions[] = {"xxh32"};
constexpr std::string_view XXH64Extensions[] = {"xxh64"};
constexpr std::string_view XXH3Extensions[] = {"xxh3"};
constexpr std::string_view XXH128Extensions[] = {"xxh128"};
constexpr std::string_view CRC32ISOExtensions[] = {"sfv"};
constexpr std::string_view CRC32CExtensions[] = {"crc32c"};
constexpr std::string_view CRC64Extensions[] = {"crc64"};

using A = TAlgorithm;

// CRC32 is this program's own (kind 7 of the CRC table, check value 7DC08C09), tagged so that no
// other tool's CRC is taken for it; CRC32ISO is the CRC-32 of other tools and of .sfv files
// (kind 8, CRC-32/ISO-HDLC, check value CBF43926), which write it under the tag CRC32. Tags are
// those the peers write: coreutils for the SHA families and BLAKE2b, xxhsum for xxHash (which
// writes XXH3 lines tagged, and in newer versions as XXH3_DIGEST).
const TAlgorithmInfo Table[] = {
    {.Id = A::CRC32,
     .Name = "crc32",
     .Title = "CRC32",
     .Tag = "CORVANTH-CRC32",
     .DigestBits = 32,
     .Create = NewCRCEngine<7>,
     .ReadAhead = false,
     .LengthDefault = true,
     .WindowItem = 0},
    {.Id = A::SHA1,
     .Name = "sha1",
     .Title = "SHA-1",
     .Tag = "SHA1",
     .ListNames = SHA1Lists,
     .Extensions = SHA1Extensions,
     .DigestBits = 160,
     .Create = NewHashClassEngine<THash_SHA1>,
     .Lanes = &SHA1Lanes,
     .ReadAhead = true,
     .LengthDefault = true,
     .WindowItem = 1},
    {.Id = A::SHA256,
     .Name = "sha256",
     .Title = "SHA-256",
     .Tag = "SHA256",
     .ListNames = SHA256Lists,
     .Extensions = SHA256Extensions,
     .DigestBits = 256,
     .Create = NewHashClassEngine<THash_SHA256>,
     .Lanes = &SHA256Lanes,
     .ReadAhead = true,
     .LengthDefault = true,
     .WindowItem = 2,
     .Family = "sha2"},
    {.Id = A::SHA512,
     .Name = "sha512",
     .Title = "SHA-512",
     .Tag = "SHA512",
     .ListNames = SHA512Lists,
     .Extensions = SHA512Extensions,
     .DigestBits = 512,
     .Create = NewHashClassEngine<THash_SHA512>,
     .ReadAhead = true,
     .LengthDefault = true,
     .WindowItem = 3,
     .Family = "sha2"},
    {.Id = A::MD5,
     .Name = "md5",
     .Title = "MD5",
     .Tag = "MD5",
     .ListNames = MD5Lists,
     .Extensions = MD5Extensions,
     .DigestBits = 128,
     .Create = NewHashClassEngine<THash_MD5>,
     .Lanes = &MD5Lanes,
     .ReadAhead = true,
     .LengthDefault = true,
     .WindowItem = 4},
    {.Id = A::CRC32ISO,
     .Name = "crc32-iso",
     .Title = "CRC-32",
     .Tag = "CRC32",
     .Extensions = CRC32ISOExtensions,
     .DigestBits = 32,
     .Create = NewCRCEngine<8>,
     .ReadAhead = false,
     .LengthDefault = false,
     .WindowItem = 5},
    {.Id = A::SHA224,
     .Name = "sha224",
     .Title = "SHA-224",
     .Tag = "SHA224",
     .ListNames = SHA224Lists,
     .Extensions = SHA224Extensions,
     .DigestBits = 224,
     .Create = NewSHA224,
     .ReadAhead = true,
     .LengthDefault = true,
     .WindowItem = 6,
     .Family = "sha2"},
    {.Id = A::SHA384,
     .Name = "sha384",
     .Title = "SHA-384",
     .Tag = "SHA384",
     .ListNames = SHA384Lists,
     .Extensions = SHA384Extensions,
     .DigestBits = 384,
     .Create = NewSHA384,
     .ReadAhead = true,
     .LengthDefault = true,
     .WindowItem = 7,
     .Family = "sha2"},
    {.Id = A::SHA3_224,
     .Name = "sha3-224",
     .Title = "SHA3-224",
     .Tag = "SHA3-224",
     .Extensions = SHA3_224Extensions,
     .DigestBits = 224,
     .Create = NewSHA3,
     .ReadAhead = true,
     .LengthDefault = false,
     .WindowItem = 8,
     .Family = "sha3"},
    {.Id = A::SHA3_256,
     .Name = "sha3-256",
     .Title = "SHA3-256",
     .Tag = "SHA3-256",
     .Extensions = SHA3_256Extensions,
     .DigestBits = 256,
     .Create = NewSHA3,
     .ReadAhead = true,
     .LengthDefault = false,
     .WindowItem = 9,
     .Family = "sha3"},
    {.Id = A::SHA3_384,
     .Name = "sha3-384",
     .Title = "SHA3-384",
     .Tag = "SHA3-384",
     .Extensions = SHA3_384Extensions,
     .DigestBits = 384,
     .Create = NewSHA3,
     .ReadAhead = true,
     .LengthDefault = false,
     .WindowItem = 10,
     .Family = "sha3"},
    {.Id = A::SHA3_512,
     .Name = "sha3-512",
     .Title = "SHA3-512",
     .Tag = "SHA3-512",
     .Extensions = SHA3_512Extensions,
     .DigestBits = 512,
     .Create = NewSHA3,
     .ReadAhead = true,
     .LengthDefault = false,
     .WindowItem = 11,
     .Family = "sha3"},
    {.Id = A::BLAKE2b,
     .Name = "blake2b",
     .Title = "BLAKE2b",
     .Tag = "BLAKE2b",
     .ListNames = BLAKE2bLists,
     .Extensions = BLAKE2bExtensions,
     .DigestBits = 512,
     .Create = NewBLAKE2b,
     .Lanes = &BLAKE2bLanes,
     .ReadAhead = true,
     .LengthDefault = false,
     .WindowItem = 12,
     .MinBits = 8,
     .MaxBits = 512,
     .SizedTag = true},
    {.Id = A::BLAKE3,
     .Name = "blake3",
     .Title = "BLAKE3",
     .Tag = "BLAKE3",
     .ListNames = BLAKE3Lists,
     .Extensions = BLAKE3Extensions,
     .DigestBits = BLAKE3DefaultBits,
     .Create = NewBLAKE3,
     .ReadAhead = true,
     .LengthDefault = false,
     .WindowItem = 13,
     .MinBits = 8,
     .MaxBits = BLAKE3MaxBits,
     .ReadBlock = static_cast<int64_t>(BLAKE3PreferredFeed)},
    {.Id = A::XXH32,
     .Name = "xxh32",
     .Title = "XXH32",
     .Tag = "XXH32",
     .Extensions = XXH32Extensions,
     .DigestBits = 32,
     .Create = NewXXH32,
     .ReadAhead = false,
     .LengthDefault = false,
     .WindowItem = 14},
    {.Id = A::XXH64,
     .Name = "xxh64",
     .Title = "XXH64",
     .Tag = "XXH64",
     .Extensions = XXH64Extensions,
     .DigestBits = 64,
     .Create = NewXXH64,
     .ReadAhead = false,
     .LengthDefault = true,
     .WindowItem = 15},
    {.Id = A::XXH3,
     .Name = "xxh3",
     .Title = "XXH3",
     .Tag = "XXH3",
     .Extensions = XXH3Extensions,
     .DigestBits = 64,
     .Create = NewXXH3,
     .ReadAhead = false,
     .LengthDefault = false,
     .WindowItem = 16,
     .AlwaysTagged = true,
     .DigestPrefix = "XXH3_"},
    {.Id = A::XXH128,
     .Name = "xxh128",
     .Title = "XXH128",
     .Tag = "XXH128",
     .Extensions = XXH128Extensions,
     .DigestBits = 128,
     .Create = NewXXH128,
     .ReadAhead = false,
     .LengthDefault = false,
     .WindowItem = 17},
    {.Id = A::CRC32C,
     .Name = "crc32c",
     .Title = "CRC-32C",
     .Tag = "CRC32C",
     .Extensions = CRC32CExtensions,
     .DigestBits = 32,
     .Create = NewCRC32C,
     .ReadAhead = false,
     .LengthDefault = false,
     .WindowItem = 18},
    {.Id = A::CRC64,
     .Name = "crc64",
     .Title = "CRC-64",
     .Tag = "CRC64",
     .Extensions = CRC64Extensions,
     .DigestBits = 64,
     .Create = NewCRC64,
     .ReadAhead = false,
     .LengthDefault = false,
     .WindowItem = 19},
};
// Checks only the number of rows. InfoOf also needs the row with Id n to sit at index n, which the
// order of the rows keeps.
static_assert(std::size(Table) == AlgorithmCount);

// Checksum files of algorithms this program does not compute, by name or extension.
constexpr std::pair<std::string_view, std::string_view> MissingListNames[] = {
    {"md4sums", "MD4"},          {"md4", "MD4"},
    {"ripemd160", "RIPEMD-160"}, {"rmd160", "RIPEMD-160"},
    {"whirlpool", "Whirlpool"},  {"sm3", "SM3"},
};

// Lower case without hyphens, so "SHA-256" is taken too.
std::string NormalisedName(std::string_view value) {
    // Drops every hyphen and lowers ASCII A to Z only: "SHA3-256" becomes "sha3256", and
    // "CRC32ISO" becomes "crc32iso", the same as row "crc32-iso".
    std::string result;
    for (char c : value)
        if (c != '-')
            result += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return result;
}

} // namespace

// The span covers the static table, so it stays valid for the whole run.
std::span<const TAlgorithmInfo> Algorithms() {
    return Table;
}

// No bounds check: the enum's 20 values map straight to the 20 rows.
const TAlgorithmInfo& InfoOf(TAlgorithm algorithm) {
    return Table[static_cast<std::size_t>(algorithm)];
}

// Both sides are normalised, so "SHA-256", "sha256" and "Sha-256" all find the SHA-256 row. A
// linear scan over 20 rows; the first match wins.
const TAlgorithmInfo* AlgorithmNamed(std::string_view name) {
    const std::string wanted = NormalisedName(name);
    for (const TAlgorithmInfo& row : Table)
        if (NormalisedName(row.Name) == wanted)
            return &row;
    return nullptr;
}

// Rows with no family are skipped, so an empty family never matches. For example, ("sha3", 256)
// gives SHA3-256, while ("sha2", 160) gives none, because SHA-1 has no family.
const TAlgorithmInfo* AlgorithmOfFamily(std::string_view family, int bits) {
    for (const TAlgorithmInfo& row : Table)
        if (!row.Family.empty() && row.Family == family && row.DigestBits == bits)
            return &row;
    return nullptr;
}

// A MaxBits of 0 marks a fixed length. For BLAKE2b (8 to 512): 256 is taken; 260 is not, being no
// multiple of 8; 0 is not, being below MinBits.
bool TakesBits(const TAlgorithmInfo& row, int bits) {
    if (row.MaxBits == 0)
        return bits == row.DigestBits;
    return bits % 8 == 0 && bits >= row.MinBits && bits <= row.MaxBits;
}

// Only SizedTag rows add a length, and only when it is neither 0 nor the default. BLAKE2b with 256
// bits gives "BLAKE2b-256", while 0 or 512 gives "BLAKE2b". BLAKE3 has no SizedTag, so its tag
// never carries a length.
std::string TagOf(TAlgorithm algorithm, int bits) {
    const TAlgorithmInfo& row = InfoOf(algorithm);
    if (row.SizedTag && bits != 0 && bits != row.DigestBits)
        return std::string(row.Tag) + "-" + std::to_string(bits);
    return std::string(row.Tag);
}

// An empty WindowItem never equals an int. Every row here has one from 0 to 19, so any other item
// gives none.
const TAlgorithmInfo* AlgorithmOfWindowItem(int item) {
    for (const TAlgorithmInfo& row : Table)
        if (row.WindowItem == item)
            return &row;
    return nullptr;
}

// Matches exactly, so the caller lower-cases the name first: "rmd160" gives "RIPEMD-160", and
// "RMD160" gives an empty view.
std::string_view MissingAlgorithmOfListName(std::string_view lowerCaseName) {
    for (const auto& [name, title] : MissingListNames)
        if (name == lowerCaseName)
            return title;
    return {};
}

// Scanning in table order gives the member with the lowest TAlgorithm value, because rows follow
// the enum's order.
std::optional<TAlgorithm> TAlgorithmSet::First() const {
    for (const TAlgorithmInfo& row : Table)
        if (Has(row.Id))
            return row.Id;
    return std::nullopt;
}

// One Feed of the whole buffer and then Finish, so the result matches any split of the same bytes
// fed to TIncrementalDigest.
std::string DigestOfBuffer(TAlgorithm algorithm, const void* data, std::size_t length, int bits) {
    TIncrementalDigest digest(algorithm, bits);
    digest.Feed(data, length);
    return digest.Finish();
}

// FBits is declared before FEngine and so is initialised first. The factory therefore receives the
// resolved bits (the default for 0), not the raw argument.
TIncrementalDigest::TIncrementalDigest(TAlgorithm algorithm, int bits)
    : FBits(BitsOrDefault(algorithm, bits)), FEngine(InfoOf(algorithm).Create(FBits)) {}

void TIncrementalDigest::Feed(const void* data, std::size_t length) {
    FEngine->Feed(static_cast<const uint8_t*>(data), length);
}

// Finishes the engine; it takes no further input afterwards.
std::string TIncrementalDigest::Finish() {
    return DigestText(*FEngine, FBits);
}

// The buffer holds bits / 8 bytes. For example, 256 bits give 32 bytes and 64 hexadecimal
// characters, and BLAKE2b at 8 bits gives 1 byte and 2 characters. The engine must write no more
// than that. The raw bytes go to WipeByteString once the text is made, so only the hexadecimal
// copy is returned.
std::string DigestText(TDigestEngine& engine, int bits) {
    const int bytes = bits / 8;
    std::string digest(static_cast<std::size_t>(bytes), '\0');
    engine.Finish(reinterpret_cast<uint8_t*>(digest.data()));
    std::string text = TFormat_HEX::FormatBytes(digest.data(), bytes);
    WipeByteString(digest);
    return text;
}
