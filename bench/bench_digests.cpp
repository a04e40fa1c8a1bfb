// Several digests of one file from one read, timed by bench/compare-one-read:
//   corvanth-bench-digests FILE md5,sha1,sha256
// prints each digest as "NAME DIGEST" and, on standard error, the seconds the read took.
#include "filehash/FileDigest.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: corvanth-bench-digests FILE ALGORITHM[,ALGORITHM...]\n");
        return 2;
    }
    // Built from the comma-separated names, so "md5,sha1" asks for two digests from the one read;
    // naming one twice adds nothing.
    TAlgorithmSet algorithms;
    std::string_view names = argv[2];
    while (!names.empty()) {
        const std::size_t comma = names.find(',');
        const TAlgorithmInfo* row = AlgorithmNamed(names.substr(0, comma));
        if (row == nullptr) {
            std::fprintf(stderr, "unknown algorithm in %s\n", argv[2]);
            return 2;
        }
        algorithms.Add(row->Id);
        // With no comma left, the whole remainder was the last name and the loop ends; a trailing
        // comma also ends it.
        names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 1);
    }
    try {
        // The clock covers only DigestsOfFile, not the parsing or the printing.
        const auto start = std::chrono::steady_clock::now();
        const TAlgorithmMap<std::string> digests = DigestsOfFile(algorithms, argv[1]);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        // Prints in the order of the Algorithms() table, not the order given on the command line.
        for (const TAlgorithmInfo& row : Algorithms())
            if (algorithms.Has(row.Id))
                std::printf("%.*s %s\n", static_cast<int>(row.Name.size()), row.Name.data(),
                            digests[row.Id].c_str());
        std::fprintf(stderr, "%.3f\n", took.count());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
