// Listing the files below a folder, as -r and the window's folder drop do: 100,000 files in a
// hundred folders, walked, sorted by their names' bytes.
#include "sums/FolderFiles.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

// Made once per run and removed at exit; empty files, so that only the walk is measured.
const std::string& Tree(int files) {
    static std::string root;
    if (root.empty()) {
        root = (fs::temp_directory_path() /
                ("corvanth-bench-tree-" + std::to_string(std::random_device()())))
                   .string();
        for (int i = 0; i < files; ++i) {
            const fs::path folder = fs::path(root) / ("batch-" + std::to_string(i % 100));
            if (i < 100)
                fs::create_directories(folder);
            std::ofstream(folder / ("file-" + std::to_string(i) + ".dat"));
        }
        std::atexit([] { fs::remove_all(root); });
    }
    return root;
}

void BM_ListFolderFiles(benchmark::State& state) {
    const std::string& root = Tree(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TFolderFiles listed = ListFolderFiles(root);
        benchmark::DoNotOptimize(listed.Files.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListFolderFiles)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
