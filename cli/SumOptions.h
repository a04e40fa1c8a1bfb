#pragma once

#include "hash/Algorithm.h"

#include <stdexcept>
#include <string>
#include <vector>

// What one run of corvanth-sum is asked to do.
enum class TSumMode { Files, Text, Check, Help, Version };

// What checking prints besides the failures: the last of --quiet, --status and --warn wins,
// as with coreutils.
enum class TCheckOutput { Normal, Quiet, Status, Warn };

struct TSumOptions {
    TSumMode Mode = TSumMode::Files;
    TAlgorithm Algorithm = TAlgorithm::MD5;
    bool AlgorithmGiven = false; // -a: when checking, it wins over tags, names and lengths
    int Bits = 0;                // -l: the digest's size for an algorithm of variable length
    bool Lower = true;           // digests in lower case, unless -u
    std::string Text;            // the bytes of the TEXT argument, UTF-8
    int EncodingIndex = 0;       // 0 ANSI, 1 Unicode (UTF-16LE), 2 UTF-8, as on the Text page
    bool Tag = false;            // BSD tagged lines
    bool Binary = false;         // the '*' marker
    bool Zero = false;           // lines end with NUL, names are not escaped
    bool Recursive = false;      // folders stand for the files below them
    unsigned Jobs = 0;           // files hashed at a time; 0 means one per usable processor
    bool IgnoreMissing = false;
    bool Strict = false;
    bool RequireSignature = false; // a list without a good signature fails
    TCheckOutput CheckOutput = TCheckOutput::Normal;
    // Files to hash, or with --check the checksum files to read; empty means standard input.
    std::vector<std::string> Files;
};

// A command line that cannot be obeyed; the text is one line without the program's name.
class ESumUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses the arguments after the program's name, GNU style: options and operands in any order,
// bundled short options, "--name=value", unique prefixes of long names, "--" ends the options
// and "-" is an operand. Throws ESumUsage, with the coreutils tools' message where they have one.
TSumOptions ParseSumOptions(const std::vector<std::string>& args);

// Every name -a takes, in the table's order: "crc32, sha1, ... or crc32-iso".
std::string AlgorithmNameList();

// "a, b or c": the items in their order.
std::string JoinedWithOr(const std::vector<std::string>& items);
