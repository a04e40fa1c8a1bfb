/*
 * Builds output lines in the coreutils layouts: untagged, binary-marked or tagged checksum lines,
 * and "NAME: STATUS" check results. Each escapes a name only when needed and then puts a leading
 * backslash on the line.
 */
#include "sums/SumLine.h"

namespace {

bool NeedsEscape(std::string_view name) {
    return name.find_first_of("\\\n\r") != std::string_view::npos;
}

} // namespace

std::string EscapedName(std::string_view name) {
    std::string result;
    result.reserve(name.size() + 8);
    for (char c : name) {
        switch (c) {
        case '\\':
            result += "\\\\";
            break;
        case '\n':
            result += "\\n";
            break;
        case '\r':
            result += "\\r";
            break;
        default:
            result += c;
        }
    }
    return result;
}

std::string SumLine(std::string_view digest, std::string_view name, const TSumLineStyle& style) {
    // Escaping needs both the style to allow it and a character that needs it; for example, name
    // "a\nb" gives "\a\\nb"-style output: a leading backslash, then "a", an escaped n, and "b".
    const bool escaped = style.Escape && NeedsEscape(name);
    const std::string written = escaped ? EscapedName(name) : std::string(name);
    std::string line(escaped ? "\\" : "");
    if (!style.Tag.empty())
        line.append(style.Tag).append(" (").append(written).append(") = ").append(digest);
    else
        line.append(digest).append(style.Binary ? " *" : "  ").append(written);
    return line;
}

std::string SumLine(std::string_view digest, std::string_view name) {
    return SumLine(digest, name, TSumLineStyle{});
}

std::string StatusLine(std::string_view name, std::string_view status) {
    // Only a newline triggers escaping here, so a name holding just a backslash or '\r' is written
    // as it is.
    const bool escaped = name.find('\n') != std::string_view::npos;
    std::string line(escaped ? "\\" : "");
    line.append(escaped ? EscapedName(name) : std::string(name)).append(": ").append(status);
    return line;
}
