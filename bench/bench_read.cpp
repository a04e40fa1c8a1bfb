// A cached file read to its end through the file stream's views and folded (CRC) or hashed
// (SHA-256), for each block size with and without the read-ahead thread: what decides the default
// read plan. Wall time, and the CPU time of the whole process (both threads).
//   CORVANTH_BENCH_FILE=/tmp/corvanth-bench-1GiB.bin (written by bench/compare-many)
//   corvanth-bench --benchmark_filter=FileRead
// BLAKE3 of the same file as corvanth-sum hashes it (its parts read and hashed on the engine's
// threads), and through the one read loop: 4 MiB blocks read ahead and spread over the threads
// ("BLAKE3File/parts:0"), as before the parts were read by the engine.
//   corvanth-bench --benchmark_filter=BLAKE3File

#include "filehash/FileDigest.h"
#include "hash/BLAKE3Digest.h"
#include "hash/CRC.h"
#include "hash/DigHash.h"
#include "io/DigStream.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

std::string BenchFile() {
    const char* name = std::getenv("CORVANTH_BENCH_FILE");
    return name != nullptr ? name : "/tmp/corvanth-bench-1GiB.bin";
}

// The file's size, or none with the benchmark skipped when the file is not there.
std::optional<int64_t> BenchFileSize(const std::string& name, benchmark::State& state) {
    std::error_code error;
    const auto size = static_cast<int64_t>(std::filesystem::file_size(name, error));
    if (!error)
        return size;
    state.SkipWithError(("no file " + name).c_str());
    return std::nullopt;
}

// range(0): block size in KiB; range(1): 1 with the read-ahead thread; range(2): 1 for SHA-256.
void FileRead(benchmark::State& state) {
    const std::string name = BenchFile();
    const std::optional<int64_t> size = BenchFileSize(name, state);
    if (!size)
        return;
    const TReadPlan plan{state.range(0) << 10, state.range(1) != 0, DefaultReadPlan.SlotCount};
    const bool hash = state.range(2) != 0;
    for (auto _ : state) {
        TFileStream stream(name, plan);
        TFileReadToEnd reader(stream);
        if (hash) {
            const auto sha = THash_SHA256::Class().Create();
            sha->StartDigest();
            for (std::span<const uint8_t> view; !(view = reader.Next(1 << 30)).empty();)
                sha->Feed(view.data(), static_cast<int32_t>(view.size()));
            sha->FinishDigest();
            benchmark::DoNotOptimize(sha->DigestBytes()[0]);
        } else {
            CRCState crc;
            CRCPrepareKind(crc, 7);
            uint32_t value = 0;
            for (std::span<const uint8_t> view; !(view = reader.Next(1 << 30)).empty();)
                value = CRCFeed(crc, view.data(), static_cast<uint32_t>(view.size()));
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetBytesProcessed(state.iterations() * *size);
}

BENCHMARK(FileRead)
    ->ArgNames({"KiB", "ahead", "sha256"})
    ->ArgsProduct({{128, 256, 512, 1024, 2048}, {0, 1}, {0, 1}})
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// range(0): 1 for the engine's parts, 0 for the read loop alone.
void BLAKE3File(benchmark::State& state) {
    const std::string name = BenchFile();
    const std::optional<int64_t> size = BenchFileSize(name, state);
    if (!size)
        return;
    const TReadPlan plan = ReadPlanFor(TAlgorithm::BLAKE3);
    for (auto _ : state) {
        if (state.range(0) != 0) {
            benchmark::DoNotOptimize(
                DigestOfFileWithPlan(TAlgorithm::BLAKE3, name, nullptr, nullptr, plan));
        } else {
            // The one read loop alone: 4 MiB blocks read ahead, each spread over the engine's
            // threads.
            TFileStream stream(name, plan);
            TFileReadToEnd reader(stream);
            const auto digest = InfoOf(TAlgorithm::BLAKE3).Create(BLAKE3DefaultBits);
            FeedToEnd(*digest, reader, 0, plan.BlockSize, nullptr, nullptr);
            benchmark::DoNotOptimize(DigestText(*digest, BLAKE3DefaultBits));
        }
    }
    state.SetBytesProcessed(state.iterations() * *size);
}

BENCHMARK(BLAKE3File)
    ->ArgNames({"parts"})
    ->Arg(1)
    ->Arg(0)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
