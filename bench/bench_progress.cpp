// What progress reporting costs the hashing: each algorithm over a cached file, with the window
// worker's progress meter and without it, alternating run by run. Times are the hashing thread's
// CPU time, which a busy machine disturbs far less than the wall clock; medians and fastest runs.
// Beside them, the bound that follows from the meter's cost per report and the reports per run.
//   usage: corvanth-bench-progress [FILE]   (ROUNDS=n, default 7; FILE defaults to the 1 GiB
//   file of bench/compare, written when missing)
#include "filehash/FileDigest.h"
#include "worker/ProgressMeter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <time.h>

namespace {

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void EnsureFile(const std::filesystem::path& file, std::uintmax_t size) {
    std::error_code error;
    if (std::filesystem::file_size(file, error) == size)
        return;
    std::printf("writing %ju random bytes to %s\n", size, file.c_str());
    std::ofstream out(file, std::ios::binary);
    std::mt19937_64 random(1);
    std::vector<uint64_t> block(1 << 17);
    for (std::uintmax_t done = 0; done < size; done += block.size() * 8) {
        for (uint64_t& word : block)
            word = random();
        out.write(reinterpret_cast<const char*>(block.data()),
                  static_cast<std::streamsize>(block.size() * 8));
    }
}

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// One digest of the file as the window's worker computes it: always with an abandon flag, with
// or without the meter; CPU seconds of this thread.
double Run(TAlgorithm algorithm, const std::filesystem::path& file, bool withMeter, int& posts) {
    const std::atomic<bool> abandon{false};
    const TWorkClock clock = std::chrono::steady_clock::now;
    TProgressMeter meter(clock, [&](int64_t, int64_t, std::chrono::nanoseconds) { ++posts; });
    const double start = ThreadSeconds();
    DigestOfFile(algorithm, file, &abandon, withMeter ? &meter : nullptr);
    return ThreadSeconds() - start;
}

// How many reports a digest of the file makes.
int64_t Reports(TAlgorithm algorithm, const std::filesystem::path& file) {
    struct TCounter : TProgressSink {
        void Report(int64_t, int64_t, int64_t) override { ++Count; }
        int64_t Count = 0;
    } counter;
    DigestOfFile(algorithm, file, nullptr, &counter);
    return counter.Count;
}

} // namespace

int main(int argc, char** argv) {
    const std::filesystem::path file = argc > 1 ? argv[1] : "/tmp/corvanth-bench-1GiB.bin";
    if (argc <= 1)
        EnsureFile(file, std::uintmax_t{1} << 30);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int rounds = std::getenv("ROUNDS") ? std::max(1, std::atoi(std::getenv("ROUNDS"))) : 7;
    const double megabytes = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
    int posts = 0;
    Run(TAlgorithm::CRC32, file, false, posts); // into the page cache

    // The meter alone, between its clock reads.
    double reportNanoseconds = 0;
    {
        const TWorkClock clock = std::chrono::steady_clock::now;
        TProgressMeter meter(clock, [](int64_t, int64_t, std::chrono::nanoseconds) {});
        constexpr int64_t calls = 100'000'000;
        const auto start = std::chrono::steady_clock::now();
        for (int64_t i = 0; i < calls; ++i)
            meter.Report(0, int64_t{1} << 62, i * 2048);
        const double nanoseconds =
            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
                .count();
        reportNanoseconds = nanoseconds / calls;
        std::printf("meter: %.2f ns per report (2 KiB steps)\n", reportNanoseconds);
    }

    std::printf("%-7s %10s %10s %9s %9s %9s   (%d alternating rounds, %.0f MB, CPU time)\n", "",
                "plain MB/s", "meter MB/s", "median", "fastest", "bound", rounds, megabytes);
    for (const TAlgorithmInfo& row : Algorithms()) {
        const TAlgorithm algorithm = row.Id;
        std::vector<double> plain;
        std::vector<double> metered;
        posts = 0;
        for (int round = 0; round < rounds; ++round) {
            // Alternating which goes first, so that neither always follows the other.
            const bool meterFirst = round % 2 == 1;
            if (meterFirst)
                metered.push_back(Run(algorithm, file, true, posts));
            plain.push_back(Run(algorithm, file, false, posts));
            if (!meterFirst)
                metered.push_back(Run(algorithm, file, true, posts));
        }
        const double plainFastest = *std::min_element(plain.begin(), plain.end());
        const double meterFastest = *std::min_element(metered.begin(), metered.end());
        const double bound =
            static_cast<double>(Reports(algorithm, file)) * reportNanoseconds / 1e9 / plainFastest;
        std::printf("%-7s %10.0f %10.0f %+8.2f%% %+8.2f%% %8.3f%%   (%d progress posts)\n",
                    std::string(row.Title).c_str(), megabytes / Median(plain),
                    megabytes / Median(metered), (Median(metered) / Median(plain) - 1) * 100,
                    (meterFastest / plainFastest - 1) * 100, bound * 100, posts);
    }
    return 0;
}
