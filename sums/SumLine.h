#pragma once

#include <string>
#include <string_view>

// Lines as the coreutils tools write them. A name holding a backslash, a newline or a carriage
// return is written with escapes (\\, \n, \r) and its line starts with a backslash, so that
// every name fits one unambiguous line; SumParser reads them back.

// The name with its backslashes, newlines and carriage returns escaped (\\, \n, \r).
std::string EscapedName(std::string_view name);

struct TSumLineStyle {
    std::string Tag;     // not empty: "TAG (NAME) = DIGEST" (see SumTag)
    bool Binary = false; // "DIGEST *NAME" instead of "DIGEST  NAME"
    bool Escape = true;  // false for lines ended by NUL, which hold any name as it is
};

// "DIGEST  NAME", "DIGEST *NAME" or "TAG (NAME) = DIGEST", without the line end.
std::string SumLine(std::string_view digest, std::string_view name, const TSumLineStyle& style);

// "DIGEST  NAME" (escaped as above), without the line end.
std::string SumLine(std::string_view digest, std::string_view name);

// "NAME: STATUS", without the line end: escaped as above only when the name holds a newline, as
// coreutils writes its check results.
std::string StatusLine(std::string_view name, std::string_view status);
