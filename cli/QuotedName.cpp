#include "cli/QuotedName.h"

#include <cstdint>

namespace {

// Length of the UTF-8 sequence starting at text[i] and whether it is a printable character;
// 0 for a byte that starts no valid sequence, the rest of the text for a truncated one.
struct TSequence {
    std::size_t Length;
    bool Printable;
};

TSequence SequenceAt(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80)
        return {1, lead >= 0x20 && lead < 0x7F};
    std::size_t length = 0;
    uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return {0, false};
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (i + k == text.size())
            return {text.size() - i, false};
        if ((byte(i + k) & 0xC0) != 0x80)
            return {0, false};
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return {0, false};
    return {length, code >= 0xA0 && code != 0x2028 && code != 0x2029};
}

// Characters that are the same inside single quotes, double quotes and bare.
bool IsPlain(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("%+,-./:]_").find(c) != std::string_view::npos;
}

bool IsShellSpecial(char c) {
    return std::string_view(" !\"$&()*;<=>[^`|").find(c) != std::string_view::npos;
}

// Whether the name can be shown bare.
bool ShowsBare(std::string_view name) {
    if (name.empty())
        return false;
    for (std::size_t i = 0; i < name.size();) {
        const char c = name[i];
        if (IsShellSpecial(c) || c == '\'' || c == '\\' || c == '?' || c == ':' ||
            ((c == '#' || c == '~') && i == 0) || ((c == '{' || c == '}') && name.size() == 1))
            return false;
        const TSequence sequence = SequenceAt(name, i);
        if (!sequence.Printable)
            return false;
        i += sequence.Length;
    }
    return true;
}

char LetterEscape(char c) {
    switch (c) {
    case '\a':
        return 'a';
    case '\b':
        return 'b';
    case '\f':
        return 'f';
    case '\n':
        return 'n';
    case '\r':
        return 'r';
    case '\t':
        return 't';
    case '\v':
        return 'v';
    default:
        return '\0';
    }
}

// The single-quoted form. Escapes open with '$' and close before the next plain character;
// pending tells whether one is open. The caller may start with one open: the coreutils tools
// carry that state over when they quote a name a second time, and their output shows it.
struct TSingleQuoted {
    std::string Text = "'";
    bool Pending = false;
    bool Apostrophe = false;
    bool AllPlain = true; // every character reads the same in double quotes
};

TSingleQuoted SingleQuoted(std::string_view name, bool pending) {
    TSingleQuoted result;
    result.Pending = pending;
    std::string& out = result.Text;
    bool escaping = false;
    const auto startEscape = [&] {
        escaping = true;
        if (!result.Pending) {
            out += "'$'";
            result.Pending = true;
        }
        out += '\\';
    };
    const auto endEscape = [&] {
        if (result.Pending && !escaping) {
            out += "''";
            result.Pending = false;
        }
    };
    for (std::size_t i = 0; i < name.size(); ++i) {
        escaping = false;
        const char c = name[i];
        bool plain = false;
        if (const char letter = LetterEscape(c)) {
            startEscape();
            out += letter;
        } else if (c == '\'') {
            result.Apostrophe = true;
            plain = true;
            out += "'\\'";
            result.Pending = false;
            out += c;
        } else if (IsPlain(c) || c == ' ' || ((c == '#' || c == '~') && i == 0) ||
                   ((c == '{' || c == '}') && name.size() == 1)) {
            plain = true;
            endEscape();
            out += c;
        } else if (IsShellSpecial(c) || c == '\\' || c == '?' || c == '#' || c == '~' || c == '{' ||
                   c == '}') {
            endEscape();
            out += c;
        } else {
            const TSequence sequence = SequenceAt(name, i);
            const std::size_t length = sequence.Length == 0 ? 1 : sequence.Length;
            plain = sequence.Printable;
            for (std::size_t k = 0; k < length; ++k) {
                const auto byte = static_cast<unsigned char>(name[i + k]);
                if (!sequence.Printable) {
                    startEscape();
                    out += char('0' + (byte >> 6));
                    out += char('0' + ((byte >> 3) & 7));
                    out += char('0' + (byte & 7));
                } else {
                    endEscape();
                    out += char(byte);
                }
            }
            i += length - 1;
        }
        result.AllPlain = result.AllPlain && plain;
    }
    out += '\'';
    return result;
}

} // namespace

std::string QuotedName(std::string_view name) {
    if (ShowsBare(name))
        return std::string(name);
    const TSingleQuoted first = SingleQuoted(name, false);
    if (!first.Apostrophe)
        return first.Text;
    if (first.AllPlain) {
        std::string quoted(1, '"');
        quoted.append(name).push_back('"');
        return quoted;
    }
    return SingleQuoted(name, first.Pending).Text;
}
