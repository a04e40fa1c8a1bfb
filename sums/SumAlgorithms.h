#pragma once

#include "hash/FileDigest.h"

#include <cstddef>
#include <optional>
#include <string_view>

// What checksum files say about algorithms: the tags of tagged lines, the length of a digest's
// text, and the algorithm a checksum file's name stands for.

// Characters of the digest's hexadecimal text: 8 for either CRC, 2 per byte for the others.
std::size_t DigestTextLength(TAlgorithm algorithm);

// The algorithm whose digest text has this length: 8 is this program's own CRC32. None for
// other lengths.
std::optional<TAlgorithm> AlgorithmOfDigestLength(std::size_t length);

// The tag of a tagged line, "SHA256 (NAME) = DIGEST". "CRC32" is the CRC-32 of other tools
// (CRC32ISO), as they write it; this program's own CRC32 has a tag that no other tool uses.
std::string_view SumTag(TAlgorithm algorithm);

// The algorithm whose tag starts the text (exact case), with the tag's length; none when no tag
// does. No tag is a prefix of another.
struct TTagMatch {
    TAlgorithm Algorithm;
    std::size_t Length;
};
std::optional<TTagMatch> TagAtStart(std::string_view text);

// How a checksum file's name says its lines are to be read.
struct TSumFileHint {
    bool SFV = false;                    // "NAME CRC" lines, standard CRC-32 (*.sfv)
    std::optional<TAlgorithm> Algorithm; // the algorithm the name stands for, if any
    std::string_view Unsupported;        // an algorithm the name stands for that we lack
};

// Judged by the last component of the path, in either case: *.md5, *.sha1, *.sha256,
// *.sha512 and *.sfv by their extension, MD5SUMS, SHA1SUMS, SHA256SUMS, SHA512SUMS by the part
// before the first dot (so SHA256SUMS.asc too); B2SUMS, *.b2 and the like are Unsupported.
TSumFileHint SumFileHintOfName(std::string_view path);
