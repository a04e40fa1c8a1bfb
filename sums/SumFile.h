#pragma once

#include "sums/SumParser.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

// A whole checksum file, read in one pass: what corvanth-sum checks and the window verifies.

struct TSumFileContent {
    std::vector<TSumEntry> Entries; // in the file's order
    struct TImproper {
        std::uint64_t Line;        // its number, from 1
        std::size_t EntriesBefore; // where it lies among the entries
    };
    std::vector<TImproper> Improper;
    bool ReadFailed = false; // a read error ended the file; what came before is kept
    // The algorithm the file's name stands for when this program lacks it; nothing is read then.
    std::string_view Unsupported;
};

// Every line the reader delivers, judged by the parser. Runtime cost O(size); memory O(entries).
TSumFileContent ReadSumLines(TSumLineReader& reader, TSumParser& parser);

// The checksum file at path, read by the rules its name gives (see SumFileHintOfName) and the
// algorithm chosen, if any, which wins. Raises std::system_error when it cannot be opened (a
// folder too). Names stay as the file writes them; PathOfListedName finds their files.
TSumFileContent ReadSumFile(const std::filesystem::path& path,
                            std::optional<TAlgorithm> chosen = std::nullopt);
