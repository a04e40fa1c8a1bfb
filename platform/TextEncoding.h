#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The bytes that are hashed for a text: encoding 0 is the ANSI code page, 1 is "Unicode"
// (UTF-16 little-endian), anything else UTF-8. No byte-order mark, no terminator.
std::string EncodeText(std::u16string_view text, int encodingIndex);

// The characters of text that the encoding cannot carry (each once, in order of first
// appearance; a surrogate pair is one character, a lone surrogate one too): those that encoding
// and decoding again do not give back. Decided by the round trip because systems substitute
// differently ("?" here, a best-fit letter on Windows) and flag neither. Runtime cost O(n), and
// one conversion per distinct character where the whole text does not come back.
std::vector<char32_t> UnrepresentableCharacters(std::u16string_view text, int encodingIndex);

// The code page an encoding index stands for: the ANSI code page, 1200 (UTF-16LE) or 65001.
uint32_t CodePageOfEncoding(int encodingIndex);
