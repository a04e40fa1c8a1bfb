#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The system's ANSI code page (a Windows code page number such as 1252), read once.
uint32_t AnsiCodePage();

// UTF-16 to the bytes of a code page; 65001 is UTF-8. A character that the code page lacks
// becomes "?"; in UTF-8 a lone surrogate becomes U+FFFD.
std::string WideToCodePage(uint32_t codePage, std::u16string_view text);

// The bytes of a code page to UTF-16; 65001 is UTF-8. A byte sequence that the code page does not
// define becomes "?"; in UTF-8 a malformed sequence becomes U+FFFD.
std::u16string CodePageToWide(uint32_t codePage, std::string_view bytes);

// The character set of text in the C library's current locale (LC_CTYPE), as iconv names it.
// The C and POSIX locales (ASCII) give UTF-8, what terminals send there; so does Windows, whose
// command line arrives as UTF-16 and is passed on as UTF-8.
std::string LocaleCharset();

// The bytes of a character set (an iconv name; "UTF-8" on every system) as UTF-16; nothing when
// they are not valid text in it or the set is unknown. Runtime cost O(n).
std::optional<std::u16string> StrictCharsetToWide(const std::string& charset,
                                                  std::string_view bytes);
