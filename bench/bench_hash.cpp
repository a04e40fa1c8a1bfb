// In-memory throughput of every digest at three message sizes, once per compression path
// ("MD5/portable/4096"), plus the whole one-call step the program uses ("MD5/program/4096").
// The digest engines once per path of their dispatch, and OpenSSL's EVP digest of the same
// algorithm beside them ("SHA3-256/bmi2/1048576", "SHA3-256/openssl/1048576").

#include "filehash/FileDigest.h"
#include "hash/BLAKE2b.h"
#include "hash/CRC.h"
#include "hash/CRCExtra.h"
#include "hash/DigHash.h"
#include "hash/HashDispatch.h"
#include "hash/SHA3.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const int64_t Sizes[] = {64, 4096, 1 << 20};

std::vector<uint8_t>& Message() {
    static std::vector<uint8_t> message = [] {
        std::vector<uint8_t> bytes(1 << 20);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
        return bytes;
    }();
    return message;
}

// Decimal GB/s beside the binary bytes_per_second, to read against openssl speed directly.
void SetRate(benchmark::State& state) {
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.counters["GB/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)) / 1e9,
                           benchmark::Counter::kIsRate);
}

void HashWith(benchmark::State& state, const TDigHashClass& hashClass,
              const std::function<std::shared_ptr<void>()>& select) {
    const auto selected = select();
    const auto length = static_cast<int32_t>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(HashBuffer(hashClass, Message().data(), length, nullptr));
    SetRate(state);
}

void DigestWith(benchmark::State& state, TAlgorithm algorithm) {
    const auto length = static_cast<std::size_t>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(DigestOfBuffer(algorithm, Message().data(), length));
    SetRate(state);
}

void EngineWith(benchmark::State& state, TDigestFactory factory, int bits) {
    const auto length = static_cast<std::size_t>(state.range(0));
    uint8_t digest[64];
    for (auto _ : state) {
        std::unique_ptr<TDigestEngine> engine = factory(bits);
        engine->Feed(Message().data(), length);
        engine->Finish(digest);
        benchmark::DoNotOptimize(digest);
    }
    SetRate(state);
}

void OpenSSLWith(benchmark::State& state, const EVP_MD* md) {
    const auto length = static_cast<std::size_t>(state.range(0));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    for (auto _ : state) {
        EVP_Digest(Message().data(), length, digest, &digestLength, md, nullptr);
        benchmark::DoNotOptimize(digest);
    }
    SetRate(state);
}

void Register(const std::string& name, std::function<void(benchmark::State&)> run) {
    auto* benchmark =
        benchmark::RegisterBenchmark(name.c_str(), [run](benchmark::State& state) { run(state); });
    for (const int64_t size : Sizes)
        benchmark->Arg(size);
}

void RegisterOpenSSL(const std::string& name, const EVP_MD* md) {
    Register(name + "/openssl", [md](benchmark::State& state) { OpenSSLWith(state, md); });
}

template <class Function>
void RegisterEngine(const std::string& name, const TKernelDispatch<Function>& dispatch,
                    TDigestFactory factory, int bits, const EVP_MD* md) {
    for (const TKernelPath<Function>& path : dispatch.Paths()) {
        const Function run = path.Run;
        Register(name + "/" + std::string(path.Name),
                 [&dispatch, run, factory, bits](benchmark::State& state) {
                     const typename TKernelDispatch<Function>::TOverride use(dispatch, run);
                     EngineWith(state, factory, bits);
                 });
    }
    if (md != nullptr)
        RegisterOpenSSL(name, md);
}

// The digest engines: each path of their dispatch, then OpenSSL's digest where it has one.
void RegisterEngines() {
    for (const TCompressPath32& path : CompressPaths32(TCompressAlgorithm::SHA256)) {
        const TCompress32 compress = path.Compress;
        Register("SHA224/" + std::string(path.Name), [compress](benchmark::State& state) {
            const TCompressPathOverride use(TCompressAlgorithm::SHA256, compress);
            EngineWith(state, NewSHA224, 224);
        });
    }
    RegisterOpenSSL("SHA224", EVP_sha224());
    RegisterOpenSSL("SHA384", EVP_sha384()); // its paths are SHA-512's, above
    const std::pair<int, const EVP_MD*> sha3[] = {
        {224, EVP_sha3_224()}, {256, EVP_sha3_256()}, {384, EVP_sha3_384()}, {512, EVP_sha3_512()}};
    for (const auto& [bits, md] : sha3)
        RegisterEngine("SHA3-" + std::to_string(bits), SHA3Dispatch(), NewSHA3, bits, md);
    RegisterEngine("BLAKE2b-512", BLAKE2bDispatch(), NewBLAKE2b, 512, EVP_blake2b512());
    RegisterEngine("BLAKE2b-256", BLAKE2bDispatch(), NewBLAKE2b, 256, nullptr);
    // CRC-32C runs CRC.h's chosen path (bench_crc takes its paths one by one).
    Register("CRC32C/chosen", [](benchmark::State& state) { EngineWith(state, NewCRC32C, 32); });
    RegisterEngine("CRC64", CRC64Dispatch(), NewCRC64, 64, nullptr);
}

const bool Registered = [] {
    const struct {
        const char* Name;
        TCompressAlgorithm Algorithm;
        const TDigHashClass* Class;
    } rows32[] = {{"MD5", TCompressAlgorithm::MD5, &THash_MD5::Class()},
                  {"SHA1", TCompressAlgorithm::SHA1, &THash_SHA1::Class()},
                  {"SHA256", TCompressAlgorithm::SHA256, &THash_SHA256::Class()}};
    for (const auto& row : rows32)
        for (const TCompressPath32& path : Compressions32(row.Algorithm).Paths()) {
            const TCompressAlgorithm algorithm = row.Algorithm;
            const TCompress32 compress = path.Run;
            const TDigHashClass* hashClass = row.Class;
            Register(std::string(row.Name) + "/" + std::string(path.Name),
                     [=](benchmark::State& state) {
                         HashWith(state, *hashClass, [=] {
                             return std::make_shared<TCompressions32::TOverride>(
                                 Compressions32(algorithm), compress);
                         });
                     });
        }
    for (const char* name : {"SHA384", "SHA512"})
        for (const TCompressPath64& path : CompressionsSHA512().Paths()) {
            const TCompress64 compress = path.Run;
            const TDigHashClass* hashClass =
                std::string(name) == "SHA384" ? &THash_SHA384::Class() : &THash_SHA512::Class();
            Register(std::string(name) + "/" + std::string(path.Name),
                     [=](benchmark::State& state) {
                         HashWith(state, *hashClass, [=] {
                             return std::make_shared<TCompressions64::TOverride>(
                                 CompressionsSHA512(), compress);
                         });
                     });
        }
    RegisterEngines();
    const std::pair<const char*, TAlgorithm> program[] = {{"CRC32", TAlgorithm::CRC32},
                                                          {"SHA1", TAlgorithm::SHA1},
                                                          {"SHA256", TAlgorithm::SHA256},
                                                          {"SHA512", TAlgorithm::SHA512},
                                                          {"MD5", TAlgorithm::MD5}};
    // clang 14 cannot capture a structured binding.
    for (const auto& entry : program) {
        const TAlgorithm algorithm = entry.second;
        Register(std::string(entry.first) + "/program",
                 [algorithm](benchmark::State& state) { DigestWith(state, algorithm); });
    }
    return true;
}();

} // namespace
