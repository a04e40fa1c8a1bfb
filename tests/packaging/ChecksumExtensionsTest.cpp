#include "hash/Algorithm.h"
#include "sums/SumAlgorithms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> WrittenExtensions() {
    std::ifstream file(CORVANTH_CHECKSUM_EXTENSIONS);
    std::vector<std::string> extensions;
    for (std::string line; std::getline(file, line);)
        extensions.push_back(line);
    if (extensions.empty())
        ADD_FAILURE() << "no extensions in " << CORVANTH_CHECKSUM_EXTENSIONS;
    return extensions;
}

std::string Upper(std::string text) {
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// The list is read from the table's source text; it must name what the compiled table names, or
// the installer would offer the window for too few files or for ones it cannot verify.
TEST(ChecksumExtensions, AreTheTablesInItsOrder) {
    std::vector<std::string> expected;
    for (const TAlgorithmInfo& row : Algorithms())
        for (const std::string_view extension : row.Extensions)
            if (std::ranges::find(expected, extension) == expected.end())
                expected.emplace_back(extension);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(WrittenExtensions(), expected);
}

// Windows hands the window a registered file in whatever case its name has; the window verifies
// it only if its name makes it a checksum file of an algorithm we compute.
TEST(ChecksumExtensions, EachNamesAChecksumFileTheWindowVerifies) {
    for (const std::string& extension : WrittenExtensions()) {
        for (const std::string& name : {"list." + extension, "LIST." + Upper(extension)}) {
            const TSumFileHint hint = SumFileHintOfName("C:\\Downloads\\" + name);
            EXPECT_TRUE(hint.Algorithm || hint.SFV) << name;
            EXPECT_TRUE(hint.Unsupported.empty()) << name;
        }
    }
}

} // namespace
