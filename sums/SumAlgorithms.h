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
    bool SFV = false;                    // "NAME CRC" lines, standard CRC-32 (*.sfv)
    std::optional<TAlgorithm> Algorithm; // the algorithm the name stands for, if any
    std::string_view Unsupported;        // an algorithm the name stands for that we lack
};

// Judged by the last component of the path, in either case, from the table's list names (the
// part before the first dot, so SHA256SUMS.asc too) and extensions (*.sha256); *.sfv files are
// in the SFV layout. Names of algorithms this program lacks (B2SUMS, *.b2...) are Unsupported.
TSumFileHint SumFileHintOfName(std::string_view path);
