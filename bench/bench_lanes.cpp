// In-memory multi-buffer rate: 16 messages of 1 MiB and of 4 KiB hashed through each lane path
// ("Lanes/MD5/avx512/4096"), against the same 16 messages one after another on each
// single-stream compression ("Lanes/MD5/single-bmi2/4096"); BLAKE2b-512 likewise
// ("Lanes/BLAKE2b/avx512x8/4096", "Lanes/BLAKE2b/single-avx512/4096"). The rate counts message
// bytes; "fill" is the share of compressed lane-blocks that carried a message.

#include "hash/BLAKE2b.h"
#include "hash/DigHash.h"
#include "hash/HashDispatch.h"
#include "hash/LaneHasher.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::size_t Messages = 16;

const std::vector<uint8_t>& Pool() {
    static const std::vector<uint8_t> pool = [] {
        std::vector<uint8_t> bytes(Messages << 20);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
        return bytes;
    }();
    return pool;
}

class TBenchFeed : public TLaneFeed {
public:
    explicit TBenchFeed(std::size_t length) : FLength(length) {}
    // Hands out messages 0 to 15 in order: message m starts m << 20 bytes into the pool (message 3
    // at 3 MiB) and carries m as its id. After the 16th it returns false, so a feed serves one run
    // only, and InLanes makes a new one for each iteration.
    bool Next(TLaneMessage& message) override {
        if (FTaken == Messages)
            return false;
        message = {Pool().data() + (FTaken << 20), FLength, FTaken};
        ++FTaken;
        return true;
    }
    // Reading the first digest byte keeps the compiler from dropping the hashing whose result
    // nobody uses.
    void Done(std::size_t, const uint8_t* digest, std::size_t) override {
        benchmark::DoNotOptimize(digest[0]);
    }

private:
    std::size_t FLength;
    std::size_t FTaken = 0;
};

void SetRate(benchmark::State& state) {
    // Only message bytes count: iterations times length times 16, so 10 iterations at 4096 give
    // 655,360 bytes. As a kIsRate counter, the value divided by 1e9 is reported per second, which
    // gives GB/s.
    const auto bytes = state.iterations() * state.range(0) * static_cast<int64_t>(Messages);
    state.SetBytesProcessed(bytes);
    state.counters["GB/s"] =
        benchmark::Counter(static_cast<double>(bytes) / 1e9, benchmark::Counter::kIsRate);
}

// One hasher serves every iteration, so Fill is read once, after the loop.
void InLanes(benchmark::State& state, TLaneEngine&& hasher) {
    const auto length = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        TBenchFeed feed(length);
        hasher.Run(feed);
    }
    SetRate(state);
    state.counters["fill"] = hasher.Fill().Ratio();
}

void OneByOne(benchmark::State& state, const TDigHashClass& hashClass, TCompressAlgorithm algorithm,
              TCompress32 compress) {
    // Held until the function returns, so what it sets up for compress stays in force for every
    // HashBuffer call in the loop.
    const TCompressions32::TOverride selected(Compressions32(algorithm), compress);
    const auto length = static_cast<int32_t>(state.range(0));
    for (auto _ : state)
        for (std::size_t m = 0; m < Messages; ++m)
            benchmark::DoNotOptimize(
                HashBuffer(hashClass, Pool().data() + (m << 20), length, nullptr));
    SetRate(state);
}

void Blake2bOneByOne(benchmark::State& state, TBlake2bCompress compress) {
    const TKernelDispatch<TBlake2bCompress>::TOverride selected(BLAKE2bDispatch(), compress);
    const auto length = static_cast<std::size_t>(state.range(0));
    uint8_t digest[64];
    for (auto _ : state)
        for (std::size_t m = 0; m < Messages; ++m) {
            // A new engine for each message, so building an engine is timed as part of hashing
            // messages one after another.
            const std::unique_ptr<TDigestEngine> engine = NewBLAKE2b(512);
            engine->Feed(Pool().data() + (m << 20), length);
            engine->Finish(digest);
            benchmark::DoNotOptimize(digest[0]);
        }
    SetRate(state);
}

template <class Run>
void Register(const std::string& name, Run run) {
    // Each name runs twice, once with a 1 MiB length and once with 4096 bytes, and state.range(0)
    // carries that length.
    benchmark::RegisterBenchmark(("Lanes/" + name).c_str(), run)->Arg(1 << 20)->Arg(4096);
}

// Registration runs during static initialisation, before the benchmark library lists and runs what
// is registered; the flag itself is never read.
const bool Registered = [] {
    const struct {
        const char* Name;
        TCompressAlgorithm Algorithm;
        const TDigHashClass* Class;
    } rows[] = {{"MD5", TCompressAlgorithm::MD5, &THash_MD5::Class()},
                {"SHA1", TCompressAlgorithm::SHA1, &THash_SHA1::Class()},
                {"SHA256", TCompressAlgorithm::SHA256, &THash_SHA256::Class()}};
    for (const auto& row : rows) {
        const TCompressAlgorithm algorithm = row.Algorithm;
        // Lane paths are named with their lane count, as in "Lanes/MD5/avx512x16". Each lambda
        // captures the algorithm and the path by value because the benchmark runs long after this
        // loop ends.
        for (const TLanePath& path : LaneCompressions(algorithm)->Paths())
            Register(std::string(row.Name) + "/" + std::string(path.Name) + "x" +
                         std::to_string(path.Lanes),
                     [algorithm, path](benchmark::State& state) {
                         InLanes(state, TLaneHasher(algorithm, path));
                     });
        for (const TCompressPath32& path : Compressions32(algorithm).Paths()) {
            // Copied into locals so that [=] captures the values themselves rather than a
            // reference to the row, which goes away when this initialiser returns.
            const TDigHashClass* hashClass = row.Class;
            const TCompress32 compress = path.Run;
            Register(
                std::string(row.Name) + "/single-" + std::string(path.Name),
                [=](benchmark::State& state) { OneByOne(state, *hashClass, algorithm, compress); });
        }
    }
    for (const TBlake2bLanePath& path : Blake2bLaneCompressions().Paths())
        Register(
            "BLAKE2b/" + std::string(path.Name) + "x" + std::to_string(path.Lanes),
            [path](benchmark::State& state) { InLanes(state, TBlake2bLaneHasher(512, path)); });
    // Each single-stream BLAKE2b kernel is timed through the same dispatch override, always with a
    // 512-bit digest.
    for (const TKernelPath<TBlake2bCompress>& path : BLAKE2bDispatch().Paths())
        Register(
            "BLAKE2b/single-" + std::string(path.Name),
            [compress = path.Run](benchmark::State& state) { Blake2bOneByOne(state, compress); });
    return true;
}();

} // namespace
