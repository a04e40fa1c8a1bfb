/*
 * Implements a buffered block-hash framework for MD5 and the SHA family and adapts it to the
 * digest-engine interface. TDigHash owns the block buffer and a 256-bit bit counter kept as eight
 * 32-bit words, least significant first. Subclasses supply ResetState, Compress or CompressBlocks
 * (which hand blocks to a dispatched compression), and PadAndClose. The call order is StartDigest,
 * any number of Feed calls, then FinishDigest, after which DigestBytes holds the result. Feed and
 * FinishDigest throw unless StartDigest came first, and FinishDigest drops the buffer, so more
 * input needs a new StartDigest.
 */
#include "hash/DigHash.h"

#include "hash/HashDispatch.h"
#include "hash/WordOps.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

constexpr const char* NotInitialized = "Hash must be initialized";
constexpr const char* TooManyBits = "Hash function have to many bits processed";

template <class T>
std::unique_ptr<TDigHash> Create() {
    return std::make_unique<T>();
}

// Each class record gives the digest length and the block length in bytes, then the factory;
// SHA384 and SHA512 use 128-byte blocks.
const TDigHashClass MD5Class{{"THash_MD5"}, 16, 64, Create<THash_MD5>};
const TDigHashClass SHAClass{{"THash_SHA"}, 20, 64, Create<THash_SHA>};
const TDigHashClass SHA1Class{{"THash_SHA1"}, 20, 64, Create<THash_SHA1>};
const TDigHashClass SHA256Class{{"THash_SHA256"}, 32, 64, Create<THash_SHA256>};
const TDigHashClass SHA224Class{{"THash_SHA224"}, 28, 64, Create<THash_SHA224>};
const TDigHashClass SHA384Class{{"THash_SHA384"}, 48, 128, Create<THash_SHA384>};
const TDigHashClass SHA512Class{{"THash_SHA512"}, 64, 128, Create<THash_SHA512>};

} // namespace

// TDigHash

TDigHash::~TDigHash() {
    ReleaseBlockBuffer();
}

void TDigHash::ReleaseBlockBuffer() {
    WipeBuffer(BlockBuffer.get(), BlockBufferLength);
    // This leaves BlockBuffer null, which Feed and FinishDigest treat as not started.
    BlockBuffer.reset();
    BlockBufferLength = 0;
}

void TDigHash::StartDigest() {
    BlockFill = 0;
    const int32_t length = BlockLength();
    // An existing buffer of the right length is reused; only a missing buffer or one of another
    // length is replaced.
    if (!BlockBuffer || BlockBufferLength != length) {
        ReleaseBlockBuffer();
        BlockBuffer = std::make_unique<uint8_t[]>(static_cast<std::size_t>(length));
    }
    BlockBufferLength = length;
    std::memset(BlockBuffer.get(), 0, static_cast<std::size_t>(length));
    std::fill(std::begin(BitCount), std::end(BitCount), 0u);
    ResetState();
}

void TDigHash::CountBits(int32_t length) {
    // The sum goes to a temporary first, so when the count would pass 2^256 bits the exception
    // leaves BitCount as it was. For example, a length of 10 adds 80 to word 0, and a carry out of
    // word 0 adds 1 to word 1.
    uint32_t sum[8];
    uint64_t carry = static_cast<uint64_t>(length) * 8;
    for (int i = 0; i < 8; ++i) {
        carry += BitCount[i];
        sum[i] = static_cast<uint32_t>(carry);
        carry >>= 32;
    }
    if (carry != 0)
        throw EDigException(TooManyBits);
    std::copy(std::begin(sum), std::end(sum), BitCount);
}

void TDigHash::Feed(const void* data, int32_t length) {
    if (length <= 0)
        return;
    if (!BlockBuffer)
        throw EDigException(NotInitialized);
    CountBits(length);
    const auto* bytes = static_cast<const uint8_t*>(data);
    // A partial block is topped up first. Room must exceed length for a plain append, so input
    // that exactly fills the block compresses it at once and leaves BlockFill at 0. With 64-byte
    // blocks, BlockFill 10 and 100 bytes give room 54 and one compression of the buffer; the
    // remaining 46 bytes are then copied back and BlockFill becomes 46.
    if (BlockFill > 0) {
        const int32_t room = BlockBufferLength - BlockFill;
        if (room > length) {
            std::memcpy(BlockBuffer.get() + BlockFill, bytes, static_cast<std::size_t>(length));
            BlockFill += length;
            return;
        }
        std::memcpy(BlockBuffer.get() + BlockFill, bytes, static_cast<std::size_t>(room));
        Compress(BlockBuffer.get());
        bytes += room;
        length -= room;
    }
    // Whole blocks are compressed where they lie in the caller's memory.
    const int32_t blocks = length / BlockBufferLength;
    if (blocks > 0) {
        CompressBlocks(bytes, static_cast<std::size_t>(blocks));
        bytes += blocks * BlockBufferLength;
        length -= blocks * BlockBufferLength;
    }
    // Whatever is left, less than one block and possibly nothing, becomes the new partial block.
    std::memcpy(BlockBuffer.get(), bytes, static_cast<std::size_t>(length));
    BlockFill = length;
}

void TDigHash::FinishDigest() {
    if (!BlockBuffer)
        throw EDigException(NotInitialized);
    PadAndClose();
    // The digest stays in the subclass state, so DigestBytes still works afterwards; only the
    // buffer is released.
    ReleaseBlockBuffer();
}

std::string TDigHash::DigestText(const TDigFormatClass* format) {
    return ToText(format, DigestBytes(), DigestLength());
}

void TDigHash::CompressBlocks(const uint8_t* blocks, std::size_t count) {
    // This is the default loop for subclasses that override only Compress. The subclasses here
    // override it to pass all blocks to one dispatched call.
    for (; count > 0; --count, blocks += BlockBufferLength)
        Compress(blocks);
}

void TDigHash::PadToLengthField(int32_t lengthFieldSize) {
    // A zero padding byte is replaced by 0x80 and keeps that value for later digests of this
    // object.
    if (FPaddingByte == 0)
        FPaddingByte = 0x80;
    uint8_t* buffer = BlockBuffer.get();
    buffer[BlockFill++] = FPaddingByte;
    // When the padding byte leaves no room for the length field, the block is zero-filled and
    // compressed, and a fresh all-zero block holds the field. With 64-byte blocks and an 8-byte
    // field, BlockFill 55 becomes 56 and fits, while 56 becomes 57 and needs the extra block.
    if (BlockFill > BlockBufferLength - lengthFieldSize) {
        std::memset(buffer + BlockFill, 0, static_cast<std::size_t>(BlockBufferLength - BlockFill));
        Compress(buffer);
        BlockFill = 0;
    }
    // Bytes from BlockFill to the end are zeroed; the caller then writes the length field over the
    // last bytes.
    std::memset(buffer + BlockFill, 0, static_cast<std::size_t>(BlockBufferLength - BlockFill));
}

// THashBaseMD4

THashBaseMD4::~THashBaseMD4() {
    WipeBuffer(State, sizeof State);
}

uint8_t* THashBaseMD4::DigestBytes() {
    return reinterpret_cast<uint8_t*>(State);
}

void THashBaseMD4::ResetState() {
    // Five words are set. DigestBytes exposes State directly, and the digest length of the class
    // decides how many of its bytes count.
    State[0] = 0x67452301u;
    State[1] = 0xEFCDAB89u;
    State[2] = 0x98BADCFEu;
    State[3] = 0x10325476u;
    State[4] = 0xC3D2E1F0u;
}

void THashBaseMD4::PadAndClose() {
    // Only 64-bit lengths fit this field, so any count at or above 2^64 bits is refused here,
    // although CountBits allows counts up to 2^256.
    if (BitCount[2] != 0 || BitCount[3] != 0)
        throw EDigException(TooManyBits);
    PadToLengthField(8);
    uint8_t* lengthField = BlockBuffer.get() + BlockBufferLength - 8;
    // The length is stored little-endian, low word first.
    StoreLE32(lengthField, BitCount[0]);
    StoreLE32(lengthField + 4, BitCount[1]);
    Compress(BlockBuffer.get());
}

// THash_MD5

const TDigHashClass& THash_MD5::Class() {
    return MD5Class;
}
const TDigHashClass& THash_MD5::HashClass() const {
    return MD5Class;
}

void THash_MD5::Compress(const uint8_t* block) {
    CompressBlocks(block, 1);
}

void THash_MD5::CompressBlocks(const uint8_t* blocks, std::size_t count) {
    Compressions32(TCompressAlgorithm::MD5).Active()(State, blocks, count);
}

// THash_SHA, THash_SHA1

const TDigHashClass& THash_SHA::Class() {
    return SHAClass;
}
const TDigHashClass& THash_SHA::HashClass() const {
    return SHAClass;
}
const TDigHashClass& THash_SHA1::Class() {
    return SHA1Class;
}
const TDigHashClass& THash_SHA1::HashClass() const {
    return SHA1Class;
}

void THash_SHA::Compress(const uint8_t* block) {
    CompressBlocks(block, 1);
}

void THash_SHA::CompressBlocks(const uint8_t* blocks, std::size_t count) {
    // Only the exact class computes the first SHA; every descendant gets SHA-1's schedule.
    if (&HashClass() == &SHAClass)
        SHA0CompressPortable(State, blocks, count);
    else
        Compressions32(TCompressAlgorithm::SHA1).Active()(State, blocks, count);
}

void THash_SHA::PadAndClose() {
    if (BitCount[2] != 0 || BitCount[3] != 0)
        throw EDigException(TooManyBits);
    PadToLengthField(8);
    uint8_t* lengthField = BlockBuffer.get() + BlockBufferLength - 8;
    // The length is stored big-endian with the high word first, the reverse of the word order in
    // THashBaseMD4.
    StoreBE32(lengthField, BitCount[1]);
    StoreBE32(lengthField + 4, BitCount[0]);
    Compress(BlockBuffer.get());
    // The state words are swapped in place so that DigestBytes reads each word most significant
    // byte first.
    ByteSwapArray32(State, State, 10);
}

// THash_SHA256

const TDigHashClass& THash_SHA256::Class() {
    return SHA256Class;
}
const TDigHashClass& THash_SHA256::HashClass() const {
    return SHA256Class;
}

void THash_SHA256::Compress(const uint8_t* block) {
    CompressBlocks(block, 1);
}

void THash_SHA256::CompressBlocks(const uint8_t* blocks, std::size_t count) {
    Compressions32(TCompressAlgorithm::SHA256).Active()(State, blocks, count);
}

void THash_SHA256::ResetState() {
    static constexpr uint32_t Initial[8] = {0x6A09E667u, 0xBB67AE85u, 0x3C6EF372u, 0xA54FF53Au,
                                            0x510E527Fu, 0x9B05688Cu, 0x1F83D9ABu, 0x5BE0CD19u};
    std::copy(std::begin(Initial), std::end(Initial), State);
}

// THash_SHA224

const TDigHashClass& THash_SHA224::Class() {
    return SHA224Class;
}
const TDigHashClass& THash_SHA224::HashClass() const {
    return SHA224Class;
}

void THash_SHA224::ResetState() {
    static constexpr uint32_t Initial[8] = {0xC1059ED8u, 0x367CD507u, 0x3070DD17u, 0xF70E5939u,
                                            0xFFC00B31u, 0x68581511u, 0x64F98FA7u, 0xBEFA4FA4u};
    // This is the same eight-word state as SHA-256 with other initial values; the 28-byte digest
    // length of the class leaves the last word out of the output.
    std::copy(std::begin(Initial), std::end(Initial), State);
}

// THash_SHA384, THash_SHA512

THash_SHA384::~THash_SHA384() {
    WipeBuffer(State, sizeof State);
}

const TDigHashClass& THash_SHA384::Class() {
    return SHA384Class;
}
const TDigHashClass& THash_SHA384::HashClass() const {
    return SHA384Class;
}
const TDigHashClass& THash_SHA512::Class() {
    return SHA512Class;
}
const TDigHashClass& THash_SHA512::HashClass() const {
    return SHA512Class;
}

uint8_t* THash_SHA384::DigestBytes() {
    return reinterpret_cast<uint8_t*>(State);
}

void THash_SHA384::Compress(const uint8_t* block) {
    CompressBlocks(block, 1);
}

void THash_SHA384::CompressBlocks(const uint8_t* blocks, std::size_t count) {
    // THash_SHA512 uses this compression and padding; it differs only in ResetState and its
    // 64-byte digest length.
    CompressionsSHA512().Active()(State, blocks, count);
}

void THash_SHA384::ResetState() {
    static constexpr uint64_t Initial[8] = {
        0xCBBB9D5DC1059ED8u, 0x629A292A367CD507u, 0x9159015A3070DD17u, 0x152FECD8F70E5939u,
        0x67332667FFC00B31u, 0x8EB44A8768581511u, 0xDB0C2E0D64F98FA7u, 0x47B5481DBEFA4FA4u};
    std::copy(std::begin(Initial), std::end(Initial), State);
}

void THash_SHA512::ResetState() {
    static constexpr uint64_t Initial[8] = {
        0x6A09E667F3BCC908u, 0xBB67AE8584CAA73Bu, 0x3C6EF372FE94F82Bu, 0xA54FF53A5F1D36F1u,
        0x510E527FADE682D1u, 0x9B05688C2B3E6C1Fu, 0x1F83D9ABFB41BD6Bu, 0x5BE0CD19137E2179u};
    std::copy(std::begin(Initial), std::end(Initial), State);
}

void THash_SHA384::PadAndClose() {
    PadToLengthField(16);
    uint8_t* lengthField = BlockBuffer.get() + BlockBufferLength - 16;
    // The 16-byte field holds the low 128 bits of the count, big-endian, starting from
    // BitCount[3].
    for (int word = 0; word < 4; ++word)
        StoreBE32(lengthField + 4 * word, BitCount[3 - word]);
    Compress(BlockBuffer.get());
    // Eight 64-bit words are swapped so the digest reads most significant byte first; SHA-384
    // exposes only the first 48 bytes.
    ByteSwapArray64(State, State, 8);
}

// Hash classes as digest engines

namespace {

class TDigHashEngine final : public TDigestEngine {
public:
    explicit TDigHashEngine(const TDigHashClass& hashClass) : FHash(hashClass.Create()) {
        // The hash is started at construction so that Feed can be called at once.
        FHash->StartDigest();
    }
    void Feed(const uint8_t* data, std::size_t length) override {
        // The hash classes take at most an int32_t at a time.
        constexpr std::size_t Piece = std::size_t{1} << 30;
        // Pieces of 2^30 bytes keep each length within int32_t.
        for (std::size_t done = 0; done < length; done += Piece)
            FHash->Feed(data + done, static_cast<int32_t>(std::min(Piece, length - done)));
    }
    void Finish(uint8_t* digest) override {
        FHash->FinishDigest();
        // DigestLength bytes are copied from the state after FinishDigest, so the digest buffer
        // must hold that many.
        std::memcpy(digest, FHash->DigestBytes(), static_cast<std::size_t>(FHash->DigestLength()));
    }

private:
    std::unique_ptr<TDigHash> FHash;
};

} // namespace

std::unique_ptr<TDigestEngine> NewDigHashEngine(const TDigHashClass& hashClass) {
    return std::make_unique<TDigHashEngine>(hashClass);
}

std::unique_ptr<TDigestEngine> NewSHA224(int) {
    // The int argument is ignored; the class alone selects the hash.
    return NewDigHashEngine(THash_SHA224::Class());
}

std::unique_ptr<TDigestEngine> NewSHA384(int) {
    return NewDigHashEngine(THash_SHA384::Class());
}

// Class-level operations

std::string HashBuffer(const TDigHashClass& hashClass, const void* data, int32_t length,
                       const TDigFormatClass* format) {
    // Each call creates a fresh object, so no state carries over between calls; a length of 0 or
    // less hashes empty input.
    std::unique_ptr<TDigHash> hash = hashClass.Create();
    hash->StartDigest();
    hash->Feed(data, length);
    hash->FinishDigest();
    return hash->DigestText(format);
}
