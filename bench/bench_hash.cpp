// In-memory throughput of every digest at three message sizes, once per compression path
// ("MD5/portable/4096"), plus the whole one-call step the program uses ("MD5/program/4096").
// BLAKE3, XXH3 and XXH128 once per kernel, BLAKE3 also fed the run its threads want
// ("BLAKE3/avx512/4194304"), XXH32 and XXH64 on their one path. The other digest engines once
// per path of their dispatch, with OpenSSL's EVP digest of the same algorithm beside them
// ("SHA3-256/bmi2/1048576", "SHA3-256/openssl/1048576").

#include "filehash/FileDigest.h"
#include "hash/BLAKE2b.h"
#include "hash/BLAKE3Digest.h"
#include "hash/BLAKE3Kernels.h"
#include "hash/CRC.h"
#include "hash/CRCExtra.h"
#include "hash/DigHash.h"
#include "hash/HashDispatch.h"
#include "hash/SHA3.h"
#include "hash/XXHashDigest.h"
#include "hash/XXHashKernels.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Register adds every size to each benchmark, and the BLAKE3 kernels add one more.
const int64_t Sizes[] = {64, 4096, 1 << 20};

// One shared buffer of BLAKE3PreferredFeed bytes; every benchmark hashes a prefix of it, so no
// size may exceed that length.
std::vector<uint8_t>& Message() {
    static std::vector<uint8_t> message = [] {
        std::vector<uint8_t> bytes(BLAKE3PreferredFeed);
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

// select runs once, before timing, and `selected` holds the override it returns until the function
// returns, so the forced compression path stays in force while HashBuffer runs; shared_ptr<void>
// lets either override type be held.
void HashWith(benchmark::State& state, const TDigHashClass& hashClass,
              const std::function<std::shared_ptr<void>()>& select) {
    const auto selected = select();
    // int32_t suffices because the sizes are at most 1 MiB.
    const auto length = static_cast<int32_t>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(HashBuffer(hashClass, Message().data(), length, nullptr));
    SetRate(state);
}

// The program's whole one-call step with no override, so the path is the one its own dispatch
// picks.
void DigestWith(benchmark::State& state, TAlgorithm algorithm) {
    const auto length = static_cast<std::size_t>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(DigestOfBuffer(algorithm, Message().data(), length));
    SetRate(state);
}

// The engine is made anew on each iteration, so the factory's cost is timed too; 64 bytes holds
// the widest output registered here, which is 512 bits.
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
        // A one-shot digest with no engine argument, so OpenSSL picks its default implementation;
        // the length it writes is not read.
        EVP_Digest(Message().data(), length, digest, &digestLength, md, nullptr);
        benchmark::DoNotOptimize(digest);
    }
    SetRate(state);
}

// Copies run into the registered lambda and returns the benchmark so that callers can add further
// Args.
benchmark::internal::Benchmark* Register(const std::string& name,
                                         std::function<void(benchmark::State&)> run) {
    auto* benchmark =
        benchmark::RegisterBenchmark(name.c_str(), [run](benchmark::State& state) { run(state); });
    for (const int64_t size : Sizes)
        benchmark->Arg(size);
    return benchmark;
}

// Each TOverride is made inside its benchmark's body, so a kernel is forced only while that
// benchmark runs and the dispatch's own choice comes back after it.
void RegisterOutsideKernels() {
    for (const auto& path : BLAKE3Dispatch().Paths()) {
        const TBLAKE3Kernel* kernel = path.Run;
        Register("BLAKE3/" + std::string(path.Name), [=](benchmark::State& state) {
            const TBLAKE3Dispatch::TOverride use(BLAKE3Dispatch(), kernel);
            EngineWith(state, NewBLAKE3, 256);
        })->Arg(static_cast<int64_t>(BLAKE3PreferredFeed));
    }
    for (const auto& path : XXH3Dispatch().Paths()) {
        const TXXH3Kernel* kernel = path.Run;
        Register("XXH3/" + std::string(path.Name), [=](benchmark::State& state) {
            const TXXH3Dispatch::TOverride use(XXH3Dispatch(), kernel);
            EngineWith(state, NewXXH3, 64);
        });
        Register("XXH128/" + std::string(path.Name), [=](benchmark::State& state) {
            const TXXH3Dispatch::TOverride use(XXH3Dispatch(), kernel);
            EngineWith(state, NewXXH128, 128);
        });
    }
    // XXH32 and XXH64 have no dispatch, so each gets a single row.
    Register("XXH32/portable", [](benchmark::State& state) { EngineWith(state, NewXXH32, 32); });
    Register("XXH64/portable", [](benchmark::State& state) { EngineWith(state, NewXXH64, 64); });
}

void RegisterOpenSSL(const std::string& name, const EVP_MD* md) {
    Register(name + "/openssl", [md](benchmark::State& state) { OpenSSLWith(state, md); });
}

// The lambda captures the dispatch by reference, so callers pass dispatch objects that outlive the
// benchmarks; a null md registers no OpenSSL row.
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
    // SHA-224 runs over SHA-256's compression paths; its OpenSSL row is registered on the next
    // line.
    RegisterEngine("SHA224", Compressions32(TCompressAlgorithm::SHA256), NewSHA224, 224, nullptr);
    RegisterOpenSSL("SHA224", EVP_sha224());
    RegisterOpenSSL("SHA384", EVP_sha384()); // its paths are SHA-512's, above
    // The four SHA-3 widths share one dispatch and one factory and differ only in the bits passed
    // to NewSHA3.
    const std::pair<int, const EVP_MD*> sha3[] = {
        {224, EVP_sha3_224()}, {256, EVP_sha3_256()}, {384, EVP_sha3_384()}, {512, EVP_sha3_512()}};
    for (const auto& [bits, md] : sha3)
        RegisterEngine("SHA3-" + std::to_string(bits), SHA3Dispatch(), NewSHA3, bits, md);
    RegisterEngine("BLAKE2b-512", BLAKE2bDispatch(), NewBLAKE2b, 512, EVP_blake2b512());
    // BLAKE2b-256 and CRC64 have no OpenSSL row here.
    RegisterEngine("BLAKE2b-256", BLAKE2bDispatch(), NewBLAKE2b, 256, nullptr);
    // CRC-32C runs CRC.h's chosen path (bench_crc takes its paths one by one).
    Register("CRC32C/chosen", [](benchmark::State& state) { EngineWith(state, NewCRC32C, 32); });
    RegisterEngine("CRC64", CRC64Dispatch(), NewCRC64, 64, nullptr);
}

// Runs during static initialisation, so the benchmarks are listed in the order registered below.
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
            // Copied into locals so that the lambdas capture values rather than `row`, which
            // refers into an array that is gone once this initialiser returns.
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
    // SHA-384 and SHA-512 share the SHA-512 compression paths and differ only in the hash class
    // that HashBuffer runs.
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
    // One-call program steps, registered as "<name>/program" and timed by DigestWith.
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
    // The BLAKE3 and XXHash kernels are registered last.
    RegisterOutsideKernels();
    return true;
}();

} // namespace
