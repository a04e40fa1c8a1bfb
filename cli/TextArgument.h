#pragma once

#include <string>

// The TEXT of -t, which arrives as the terminal's bytes: hashed as the characters the user typed,
// and the user told where the chosen encoding cannot carry them.

// The bytes decoded by the locale's character set, as UTF-8. Raises ESumUsage where they are not
// valid text in it, rather than hashing a guess. Runtime cost O(n).
std::string TextArgumentAsUtf8(const std::string& bytes);

// One line (without its end) naming the characters of the UTF-8 text that the encoding (0 ANSI,
// 1 Unicode, 2 UTF-8) cannot carry, and the code page; empty when every character comes through.
std::string LostCharactersWarning(const std::string& utf8Text, int encodingIndex);
