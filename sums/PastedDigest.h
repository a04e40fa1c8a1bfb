#pragma once

#include "hash/Algorithm.h"

#include <optional>
#include <string>
#include <string_view>

// What a user pastes to compare with a digest: the digest itself, perhaps with blanks or a line
// end around it, or a whole checksum line ("DIGEST  NAME", "SHA256 (NAME) = DIGEST") whose
// digest is taken.
struct TPastedDigest {
    std::string Digest; // as pasted, either case
    // The line's tag, else the digest's length (8 digits: this program's CRC32); none for a
    // length no algorithm has.
    std::optional<TAlgorithm> Algorithm;
};

// None when the text holds neither hexadecimal digits alone nor a checksum line.
std::optional<TPastedDigest> PastedDigest(std::string_view text);
