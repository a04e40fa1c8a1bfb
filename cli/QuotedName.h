#pragma once

#include <string>
#include <string_view>

// A name as the coreutils tools show it in a message: as it is when the shell would take it
// so, else in single quotes with $'\n'-style escapes for unprintable bytes, or in double quotes
// when it holds an apostrophe and nothing that double quotes would change. A colon is quoted
// too, as the name is followed by one. Names are taken as UTF-8.
std::string QuotedName(std::string_view name);
