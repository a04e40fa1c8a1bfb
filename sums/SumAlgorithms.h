#pragma once

#include "hash/Algorithm.h"

#include <cstddef>
#include <optional>
#include <string_view>

// What checksum files say about algorithms: the tags of tagged lines, the length of a digest's
// text, and the algorithm a checksum file's name stands for.

// The algorithm whose digest text has this length, where one is the default for it (8 is this
// program's own CRC32). None for other lengths.
std::optional<TAlgorithm> AlgorithmOfDigestLength(std::size_t length);
// Every algorithm whose digest text has this length at its default size, the default among them:
// what an untagged line of that length may be.
TAlgorithmSet AlgorithmsOfDigestLength(std::size_t length);

// The tag of a tagged line, "SHA256 (NAME) = DIGEST", for a digest of that many bits (0: the
// default; see TagOf).
inline std::string SumTag(TAlgorithm algorithm, int bits = 0) {
    return TagOf(algorithm, bits);
}

// The algorithm whose tag starts the text (exact case, followed by a blank or '('), with the
// tag's length and the bits a sized tag gives ("BLAKE2b-256": 256; 0 for none); none when no tag
// does.
struct TTagMatch {
    TAlgorithm Algorithm;
    std::size_t Length;
    int Bits = 0;
};
std::optional<TTagMatch> TagAtStart(std::string_view text);

// How a checksum file's name says its lines are to be read.
struct TSumFileHint {
    bool List = false;                   // the name is one of a checksum list
    bool SFV = false;                    // "NAME CRC" lines, standard CRC-32 (*.sfv)
    std::optional<TAlgorithm> Algorithm; // the algorithm the name stands for, if any
    std::string_view Unsupported;        // an algorithm the name stands for that we lack
    // The file a line holding a digest alone stands for: the list's last component without its
    // extension (x.tar.gz for x.tar.gz.sha512), where that extension names an algorithm.
    std::string Beside;
};

// Judged by the last component of the path, in either case, from the table's list names (the
// part before the first dot, so SHA256SUMS.asc too) and extensions (*.sha256); *.sfv files are
// in the SFV layout. Lists whose lines are tagged name no algorithm: CHECKSUM, *-CHECKSUM and
// *.CHECKSUM; CHECKSUM.SHA512-... names one after its dot. Names of algorithms this program
// lacks (MD4SUMS, *.rmd160...) are Unsupported. A detached signature (*.gpg, *.sig, *.sign) is
// no list, whatever it signs.
TSumFileHint SumFileHintOfName(std::string_view path);

// The names of lists of tagged lines, whatever their algorithm, as file dialogs' patterns.
inline constexpr std::string_view TaggedListPatterns[] = {"CHECKSUM*", "*-CHECKSUM", "*.CHECKSUM"};
