// Every compression and CRC path of the engine, fed the message in random splits: each digest
// equals OpenSSL's, each CRC equals the byte-wise reference path's. The digest engines of the
// later algorithms: every path in random splits equals the portable path, and OpenSSL where it
// has the algorithm; every BLAKE3 and XXH3 kernel gives what the portable one gives in one run.
// The multi-buffer lanes: the message cut into many messages, each digest from every lane path
// equals OpenSSL's (MD5, SHA-1, SHA-256) or the single-stream engine's (BLAKE2b, any length).
#include "filehash/FileDigest.h"
#include "hash/BLAKE2b.h"
#include "hash/BLAKE3Digest.h"
#include "hash/BLAKE3Kernels.h"
#include "hash/CRCExtra.h"
#include "hash/CRCPaths.h"
#include "hash/DigHash.h"
#include "hash/HashDispatch.h"
#include "hash/LaneHasher.h"
#include "hash/SHA3.h"
#include "hash/XXHashDigest.h"
#include "hash/XXHashKernels.h"

#include <openssl/evp.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The split lengths come from a seed in the input: mostly short runs around the block sizes,
// now and then a long one.
class TSplits {
public:
    // OR-ing in 1 keeps the xorshift state nonzero; a zero state would stay zero and give only
    // zero-length splits.
    explicit TSplits(uint32_t seed) : FState(seed | 1) {}
    std::size_t Next(std::size_t left) {
        FState ^= FState << 13;
        FState ^= FState >> 17;
        FState ^= FState << 5;
        // About one split in eight is up to 4095 bytes, and the rest up to 199. Zero is possible,
        // so empty feeds are also tried. The result is clipped to what is left.
        const std::size_t n = FState % 8 == 0 ? FState % 4096 : FState % 200;
        return n < left ? n : left;
    }

private:
    uint32_t FState;
};

std::string OpenSSLDigest(const EVP_MD* md, const uint8_t* data, std::size_t size) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    // Abort makes the fuzzer record the input as a crash. This is how every mismatch here is
    // reported.
    if (EVP_Digest(data, size, digest, &length, md, nullptr) != 1)
        std::abort();
    return std::string(reinterpret_cast<char*>(digest), length);
}

std::string SplitDigest(const TDigHashClass& hashClass, const uint8_t* data, std::size_t size,
                        uint32_t seed) {
    std::unique_ptr<TDigHash> hash = hashClass.Create();
    hash->StartDigest();
    TSplits splits(seed);
    for (std::size_t done = 0; done < size;) {
        const std::size_t n = splits.Next(size - done);
        // Each split is under 4096 bytes, so the narrowing to int32_t cannot overflow.
        hash->Feed(data + done, static_cast<int32_t>(n));
        done += n;
    }
    hash->FinishDigest();
    return std::string(reinterpret_cast<char*>(hash->DigestBytes()),
                       static_cast<std::size_t>(hash->DigestLength()));
}

void CheckHash(int which, const uint8_t* data, std::size_t size, uint32_t seed) {
    struct TRow {
        const TDigHashClass& Class;
        const EVP_MD* Md;
        TCompressAlgorithm Algorithm;
    };
    const TRow rows[] = {{THash_MD5::Class(), EVP_md5(), TCompressAlgorithm::MD5},
                         {THash_SHA1::Class(), EVP_sha1(), TCompressAlgorithm::SHA1},
                         {THash_SHA256::Class(), EVP_sha256(), TCompressAlgorithm::SHA256},
                         {THash_SHA512::Class(), EVP_sha512(), TCompressAlgorithm::SHA512}};
    // which is 0 to 3 and picks the class, the OpenSSL digest and the compression table that
    // belong together.
    const TRow& row = rows[which];
    const std::string expected = OpenSSLDigest(row.Md, data, size);
    if (row.Algorithm == TCompressAlgorithm::SHA512) {
        for (const TCompressPath64& path : CompressionsSHA512().Paths()) {
            // The override lasts only for this iteration's scope, so each pass hashes on exactly
            // one compression path.
            const TCompressions64::TOverride use(CompressionsSHA512(), path.Run);
            if (SplitDigest(row.Class, data, size, seed) != expected)
                std::abort();
        }
    } else {
        for (const TCompressPath32& path : Compressions32(row.Algorithm).Paths()) {
            const TCompressions32::TOverride use(Compressions32(row.Algorithm), path.Run);
            if (SplitDigest(row.Class, data, size, seed) != expected)
                std::abort();
        }
    }
    // The compute step's own entry, on the chosen path.
    static const TAlgorithm algorithms[] = {TAlgorithm::MD5, TAlgorithm::SHA1, TAlgorithm::SHA256,
                                            TAlgorithm::SHA512};
    // Runs after all overrides have ended, so this checks the normally chosen path through the hex
    // entry, against OpenSSL's digest formatted as hex.
    const std::string hex = DigestOfBuffer(algorithms[which], data, size);
    if (hex != TFormat_HEX::FormatBytes(expected.data(), static_cast<int32_t>(expected.size())))
        std::abort();
}

void CheckCRC(CRCKind kind, const uint8_t* data, std::size_t size, uint32_t seed) {
    const std::span<const TCRCPath> paths = CRCFeeds().Paths();
    CRCState reference;
    CRCPrepareKind(reference, kind);
    paths.back().Run(reference, data, size); // byte-wise, in one run
    // Feeding nothing just reads out the finished CRC of the bytes given so far.
    const uint32_t expected = CRCFeed(reference, nullptr, 0);
    for (const TCRCPath& path : paths) {
        CRCState state;
        CRCPrepareKind(state, kind);
        TSplits splits(seed);
        for (std::size_t done = 0; done < size;) {
            const std::size_t n = splits.Next(size - done);
            path.Run(state, data + done, n);
            done += n;
        }
        if (CRCFeed(state, nullptr, 0) != expected)
            std::abort();
    }
    // The one-call entry is checked too, with the size narrowed to 32 bits.
    if (CRCOfBuffer(kind, data, static_cast<uint32_t>(size)) != expected)
        std::abort();
}

std::string SplitEngineDigest(TDigestFactory factory, int bits, const uint8_t* data,
                              std::size_t size, uint32_t seed) {
    std::unique_ptr<TDigestEngine> engine = factory(bits);
    TSplits splits(seed);
    for (std::size_t done = 0; done < size;) {
        const std::size_t n = splits.Next(size - done);
        engine->Feed(data + done, n);
        done += n;
    }
    // The output buffer is bits/8 bytes, so bits must be a multiple of 8, which every caller here
    // passes.
    std::string digest(static_cast<std::size_t>(bits / 8), '\0');
    engine->Finish(reinterpret_cast<uint8_t*>(digest.data()));
    return digest;
}

// Each of the dispatch's paths, in splits, against the portable one in a single run.
template <class Function>
void CheckEnginePaths(const TKernelDispatch<Function>& dispatch, TDigestFactory factory, int bits,
                      const uint8_t* data, std::size_t size, uint32_t seed,
                      const std::string& expected) {
    const std::string portable = [&] {
        const typename TKernelDispatch<Function>::TOverride use(dispatch,
                                                                dispatch.Paths().back().Run);
        // Seed 0 becomes state 1, so the portable reference always uses the same split sequence
        // whatever the input's seed.
        return SplitEngineDigest(factory, bits, data, size, 0);
    }();
    // An empty expected means there is no outside reference, and the paths are only compared with
    // each other.
    if (!expected.empty() && portable != expected)
        std::abort();
    for (const TKernelPath<Function>& path : dispatch.Paths()) {
        const typename TKernelDispatch<Function>::TOverride use(dispatch, path.Run);
        if (SplitEngineDigest(factory, bits, data, size, seed) != portable)
            std::abort();
    }
}

// The engines behind digest-engine factories; lengthByte picks the SHA-3 variant and BLAKE2b's
// length.
void CheckEngine(int which, uint8_t lengthByte, const uint8_t* data, std::size_t size,
                 uint32_t seed) {
    // which is 0 to 5, from targets 14 to 19.
    switch (which) {
    case 0: // SHA-224 and SHA-384 on their compressions' paths
    case 1: {
        const bool is224 = which == 0;
        const std::string expected = OpenSSLDigest(is224 ? EVP_sha224() : EVP_sha384(), data, size);
        const auto check = [&] {
            if (SplitEngineDigest(is224 ? NewSHA224 : NewSHA384, is224 ? 224 : 384, data, size,
                                  seed) != expected)
                std::abort();
        };
        if (is224) {
            // SHA-224 runs on SHA-256's compression paths, and SHA-384 on SHA-512's.
            for (const TCompressPath32& path : Compressions32(TCompressAlgorithm::SHA256).Paths()) {
                const TCompressions32::TOverride use(Compressions32(TCompressAlgorithm::SHA256),
                                                     path.Run);
                check();
            }
        } else {
            for (const TCompressPath64& path : CompressionsSHA512().Paths()) {
                const TCompressions64::TOverride use(CompressionsSHA512(), path.Run);
                check();
            }
        }
        return;
    }
    case 2: {
        static const EVP_MD* (*const sha3[4])() = {EVP_sha3_224, EVP_sha3_256, EVP_sha3_384,
                                                   EVP_sha3_512};
        static const int bits[4] = {224, 256, 384, 512};
        // The low two bits of the length byte pick one of the four SHA-3 lengths, and the same
        // index picks OpenSSL's matching digest.
        const int variant = lengthByte % 4;
        CheckEnginePaths(SHA3Dispatch(), NewSHA3, bits[variant], data, size, seed,
                         OpenSSLDigest(sha3[variant](), data, size));
        return;
    }
    case 3: {
        // Gives 8 to 512 bits in steps of 8. Only 512 has an OpenSSL reference here: a length byte
        // of 63 gives 512 bits, checked against BLAKE2b-512.
        const int bits = 8 * (1 + lengthByte % 64);
        CheckEnginePaths(BLAKE2bDispatch(), NewBLAKE2b, bits, data, size, seed,
                         bits == 512 ? OpenSSLDigest(EVP_blake2b512(), data, size) : "");
        return;
    }
    case 4: { // CRC-32C: its engine in splits against CRC.h's byte-wise path in one run
        CRCState reference;
        const uint32_t* p = CRC32CParameters;
        CRCPrepare(reference, p[0], p[1], p[2], p[3], p[4]);
        CRCFeeds().Paths().back().Run(reference, data, size);
        const uint32_t crc = CRCFeed(reference, nullptr, 0);
        // The engine's 32-bit output is compared as big-endian bytes, most significant first.
        const uint8_t expected[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8),
                                     uint8_t(crc)};
        if (SplitEngineDigest(NewCRC32C, 32, data, size, seed) !=
            std::string(reinterpret_cast<const char*>(expected), 4))
            std::abort();
        return;
    }
    default:
        // CRC-64 (which 5) has no outside reference, so its paths are only compared with the
        // portable one.
        CheckEnginePaths(CRC64Dispatch(), NewCRC64, 64, data, size, seed, "");
        return;
    }
}

std::string EngineDigest(TDigestFactory factory, int bits, const uint8_t* data, std::size_t size,
                         TSplits* splits) {
    std::unique_ptr<TDigestEngine> engine = factory(bits);
    for (std::size_t done = 0; done < size;) {
        // Without splits the whole message is one Feed, and an empty message is never fed at all.
        const std::size_t n = splits != nullptr ? splits->Next(size - done) : size;
        engine->Feed(data + done, n);
        done += n;
    }
    std::string digest(static_cast<std::size_t>(bits / 8), '\0');
    engine->Finish(reinterpret_cast<uint8_t*>(digest.data()));
    return digest;
}

// Every path of a dispatch, in splits, against its portable path in one run.
template <class Dispatch>
void CheckKernels(const Dispatch& dispatch, TDigestFactory factory, int bits, const uint8_t* data,
                  std::size_t size, uint32_t seed) {
    std::string expected;
    {
        const typename Dispatch::TOverride portable(dispatch, dispatch.Paths().back().Run);
        expected = EngineDigest(factory, bits, data, size, nullptr);
    }
    for (const auto& path : dispatch.Paths()) {
        const typename Dispatch::TOverride use(dispatch, path.Run);
        TSplits splits(seed);
        if (EngineDigest(factory, bits, data, size, &splits) != expected)
            std::abort();
    }
}

void CheckNewEngines(bool blake3, const uint8_t* data, std::size_t size, uint32_t seed) {
    if (blake3) {
        // Any output length; a shorter one is the longer one's start.
        const int bits = 8 * static_cast<int>(1 + seed % (BLAKE3MaxBits / 8));
        CheckKernels(BLAKE3Dispatch(), NewBLAKE3, bits, data, size, seed);
        const std::string longest = EngineDigest(NewBLAKE3, BLAKE3MaxBits, data, size, nullptr);
        // The shorter digest must equal the start of the longest one computed from the same input.
        if (longest.compare(0, bits / 8, EngineDigest(NewBLAKE3, bits, data, size, nullptr)) != 0)
            std::abort();
        return;
    }
    CheckKernels(XXH3Dispatch(), NewXXH3, 64, data, size, seed);
    // The same dispatch serves both the 64-bit and 128-bit XXH3 outputs, so each length is checked
    // on every path.
    CheckKernels(XXH3Dispatch(), NewXXH128, 128, data, size, seed);
    // XXH32 and XXH64 have one path: splits against one run.
    TSplits splits(seed);
    if (EngineDigest(NewXXH32, 32, data, size, &splits) !=
            EngineDigest(NewXXH32, 32, data, size, nullptr) ||
        EngineDigest(NewXXH64, 64, data, size, &splits) !=
            EngineDigest(NewXXH64, 64, data, size, nullptr))
        std::abort();
}

// The input cut into messages where the splits say, empty ones included.
class TCutFeed : public TLaneFeed {
public:
    TCutFeed(const uint8_t* data, std::size_t size, uint32_t seed) : FData(data) {
        TSplits splits(seed);
        // At most 64 messages, matching the size of Digests. Once the input is used up, Next
        // returns 0, so one empty message is added and the loop stops. An empty input gives
        // exactly one empty message.
        for (std::size_t done = 0; FMessages.size() < 64;) {
            const std::size_t n = splits.Next(size - done);
            FMessages.emplace_back(done, n);
            done += n;
            if (done == size && n == 0)
                break;
        }
    }
    bool Next(TLaneMessage& message) override {
        if (FTaken == FMessages.size())
            return false;
        // The tag is the message's index, which Done and Message use to find it again.
        message = {FData + FMessages[FTaken].first, FMessages[FTaken].second, FTaken};
        ++FTaken;
        return true;
    }
    void Done(std::size_t tag, const uint8_t* digest, std::size_t length) override {
        // A tag that is digested twice aborts, so each message must be finished exactly once.
        if (!Digests[tag].empty())
            std::abort();
        Digests[tag].assign(reinterpret_cast<const char*>(digest), length);
    }
    std::size_t Count() const { return FMessages.size(); }
    std::pair<const uint8_t*, std::size_t> Message(std::size_t tag) const {
        return {FData + FMessages[tag].first, FMessages[tag].second};
    }

    std::vector<std::string> Digests = std::vector<std::string>(64);

private:
    const uint8_t* FData;
    std::vector<std::pair<std::size_t, std::size_t>> FMessages;
    std::size_t FTaken = 0;
};

void CheckLanes(uint8_t variant, const uint8_t* data, std::size_t size, uint32_t seed) {
    const auto check = [&](TLaneEngine&& hasher, auto expected) {
        // Each path gets a fresh feed, so every lane path hashes the same cut into the same
        // messages.
        TCutFeed feed(data, size, seed);
        hasher.Run(feed);
        for (std::size_t tag = 0; tag < feed.Count(); ++tag) {
            const auto [message, length] = feed.Message(tag);
            if (feed.Digests[tag] != expected(message, length))
                std::abort();
        }
    };
    // variant % 4 values 0 to 2 pick MD5, SHA-1 or SHA-256, with OpenSSL as the reference. The
    // value 3 tests the BLAKE2b lanes.
    if (variant % 4 < 3) {
        static const TCompressAlgorithm algorithms[] = {
            TCompressAlgorithm::MD5, TCompressAlgorithm::SHA1, TCompressAlgorithm::SHA256};
        static const EVP_MD* (*const mds[])() = {EVP_md5, EVP_sha1, EVP_sha256};
        const TCompressAlgorithm algorithm = algorithms[variant % 4];
        const EVP_MD* md = mds[variant % 4]();
        for (const TLanePath& path : LaneCompressions(algorithm)->Paths())
            check(TLaneHasher(algorithm, path), [&](const uint8_t* message, std::size_t length) {
                return OpenSSLDigest(md, message, length);
            });
        return;
    }
    // variant / 4 is 0 to 63, so the length is 8 to 512 bits, checked against the single-stream
    // engine in one run.
    const int bits = 8 * (1 + variant / 4 % 64);
    for (const TBlake2bLanePath& path : Blake2bLaneCompressions().Paths())
        check(TBlake2bLaneHasher(bits, path), [&](const uint8_t* message, std::size_t length) {
            return EngineDigest(NewBLAKE2b, bits, message, length, nullptr);
        });
}

} // namespace

// Input: which target, four bytes of split seed (its top byte also picks a variant), then the
// message.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One selector byte and four seed bytes are needed before the message.
    if (size < 5)
        return 0;
    // 23 targets: 0 to 3 are hashes, 4 to 13 are CRC kinds, 14 to 19 are digest engines, 20 is
    // BLAKE3, 21 is the XXH family, and 22 is the lanes.
    const int which = data[0] % 23;
    uint32_t seed;
    // memcpy reads the seed without an unaligned access, in the host's byte order.
    std::memcpy(&seed, data + 1, sizeof seed);
    data += 5;
    size -= 5;
    if (which < 4)
        CheckHash(which, data, size, seed);
    else if (which < 14)
        CheckCRC(static_cast<CRCKind>(which - 4), data, size, seed);
    else if (which < 20)
        CheckEngine(which - 14, static_cast<uint8_t>(seed >> 24), data, size, seed);
    else if (which < 22)
        CheckNewEngines(which == 20, data, size, seed);
    else
        CheckLanes(static_cast<uint8_t>(seed >> 24), data, size, seed);
    return 0;
}
