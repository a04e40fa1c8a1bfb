// Throughput of the CRC of kind 7 on every path this machine can run, and of the one-call forms
// (which rebuild the table each time) as the program uses them.

#include "hash/CRC.h"
#include "hash/CRCPaths.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each benchmark in this file prepares its state with CRCPrepareKind for this kind, or passes it
// to the one-call forms, so every path computes the same CRC.
constexpr CRCKind Kind = 7;
// Each registered benchmark runs once per size (64 bytes, 4 KiB and 1 MiB), and the size reaches
// the body as state.range(0).
constexpr int64_t Sizes[] = {64, 4096, 1 << 20};

// Fills the buffer from a fixed seed with a linear congruential step, keeping the step's top byte,
// so every run and every path hashes the same bytes.
std::vector<uint8_t> Data(int64_t size) {
    std::vector<uint8_t> data(static_cast<size_t>(size));
    uint32_t x = 0x12345678;
    for (auto& b : data) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(x >> 24);
    }
    return data;
}

// For example, 1,000 iterations of 4096 bytes report 4,096,000 bytes, and kIsRate divides the
// decimal gigabytes by the elapsed time.
void SetRate(benchmark::State& state, int64_t size) {
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["GB/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * size) / 1e9, benchmark::Counter::kIsRate);
}

// The state is prepared once, outside the loop, so only path->Run is timed; the register carries
// over from one iteration to the next, and DoNotOptimize keeps the work from being dropped.
void FeedPath(benchmark::State& state, const TCRCPath* path) {
    const auto data = Data(state.range(0));
    CRCState crc;
    CRCPrepareKind(crc, Kind);
    for (auto _ : state) {
        path->Run(crc, data.data(), data.size());
        benchmark::DoNotOptimize(crc.Register);
    }
    SetRate(state, state.range(0));
}

// The table is rebuilt inside the timed loop here, unlike in FeedPath; the size fits in uint32_t
// because the sizes are at most 1 MiB.
void OfBuffer(benchmark::State& state) {
    const auto data = Data(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            CRCOfBuffer(Kind, data.data(), static_cast<uint32_t>(data.size())));
    SetRate(state, state.range(0));
}

// The reader loop as the file worker drives it: 2048-byte requests served from memory.
void OfReader(benchmark::State& state) {
    const auto data = Data(state.range(0));
    for (auto _ : state) {
        // Reset on each iteration so that the reader starts again at the buffer's start.
        size_t position = 0;
        // Copies exactly the bytes asked for without a bounds check, so it relies on CRCOfReader
        // asking for no more than data.size() bytes in all.
        auto reader = [&](uint8_t* buffer, uint32_t wanted) -> uint32_t {
            std::memcpy(buffer, data.data() + position, wanted);
            position += wanted;
            return wanted;
        };
        benchmark::DoNotOptimize(CRCOfReader(Kind, data.size(), reader));
    }
    SetRate(state, state.range(0));
}

// Runs during static initialisation, before main, and registers "CRC7/<path name>" for each path
// CRCFeeds() reports; FeedPath keeps a pointer into that list.
const bool Registered = [] {
    for (const TCRCPath& path : CRCFeeds().Paths()) {
        auto* b = benchmark::RegisterBenchmark(("CRC7/" + std::string(path.Name)).c_str(), FeedPath,
                                               &path);
        for (int64_t size : Sizes)
            b->Arg(size);
    }
    auto* b = benchmark::RegisterBenchmark("CRC7/CRCOfBuffer", OfBuffer);
    for (int64_t size : Sizes)
        b->Arg(size);
    b = benchmark::RegisterBenchmark("CRC7/CRCOfReader", OfReader);
    for (int64_t size : Sizes)
        b->Arg(size);
    return true;
}();

} // namespace
