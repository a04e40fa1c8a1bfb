/*
 * Converts text between UTF-16 and byte encodings named by a code page number or a character set
 * name. On Windows the system's WideCharToMultiByte and MultiByteToWideChar do the work, and the
 * locale's set is always UTF-8. Elsewhere UTF-8 is converted by hand, and any other set goes
 * through iconv, via TIconv, to or from UTF-16 in the host's byte order. The lenient conversions
 * put "?" or U+FFFD where a character does not map; the strict ones return nothing where any byte
 * is invalid.
 */
#include "platform/CodePage.h"

#include "platform/AsciiText.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "platform/Locale.h"
#include <langinfo.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#endif

namespace {

bool IsUtf8Name(std::string_view charset) {
    // Both spellings are taken as UTF-8.
    return SameTextAscii<char>(charset, "UTF-8") || SameTextAscii<char>(charset, "UTF8");
}

} // namespace

#ifdef _WIN32

uint32_t AnsiCodePage() {
    // The value is asked for once, so a later change to the system setting is not seen in this
    // process.
    static const uint32_t codePage = GetACP();
    return codePage;
}

std::string WideToCodePage(uint32_t codePage, std::u16string_view text) {
    if (text.empty())
        return {};
    const auto* wide = reinterpret_cast<LPCWCH>(text.data());
    const int length = static_cast<int>(text.size());
    // A first call with no output buffer gives the size needed; a size of 0 or less leaves the
    // result empty.
    const int size = WideCharToMultiByte(codePage, 0, wide, length, nullptr, 0, nullptr, nullptr);
    std::string bytes(size > 0 ? size : 0, '\0');
    if (size > 0)
        WideCharToMultiByte(codePage, 0, wide, length, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

std::u16string CodePageToWide(uint32_t codePage, std::string_view bytes) {
    if (bytes.empty())
        return {};
    const int length = static_cast<int>(bytes.size());
    const int size = MultiByteToWideChar(codePage, 0, bytes.data(), length, nullptr, 0);
    std::u16string text(size > 0 ? size : 0, u'\0');
    if (size > 0)
        MultiByteToWideChar(codePage, 0, bytes.data(), length,
                            reinterpret_cast<LPWSTR>(text.data()), size);
    return text;
}

std::string LocaleCharset() {
    return "UTF-8";
}

std::optional<std::u16string> StrictCharsetToWide(const std::string& charset,
                                                  std::string_view bytes) {
    // On Windows only UTF-8 is checked strictly; any other set gives nothing.
    if (!IsUtf8Name(charset))
        return std::nullopt;
    std::u16string text;
    if (bytes.empty())
        return text;
    const int length = static_cast<int>(bytes.size());
    const int size =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
    if (size <= 0)
        return std::nullopt;
    text.resize(static_cast<std::size_t>(size));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), length,
                        reinterpret_cast<LPWSTR>(text.data()), size);
    return text;
}

#else

namespace {

// Windows' code page number for UTF-8; it takes the hand-written conversions below instead of
// iconv.
constexpr uint32_t Utf8CodePage = 65001;
constexpr char16_t ReplacementChar = 0xFFFD;

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

void AppendUtf8(std::string& out, char32_t c) {
    // The value is written in one to four bytes by its magnitude: 0xE9 is below 0x800 and gives
    // 0xC3 0xA9.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string WideToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A high surrogate followed by a low one becomes one code point: 0xD83D 0xDE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            AppendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            AppendUtf8(out, ReplacementChar);
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

void AppendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // Above 0xFFFF the value less 0x10000 is split into ten high and ten low bits, so 0x1F600
        // gives 0xD83D 0xDE00.
        out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
}

// Each maximal ill-formed subsequence becomes one U+FFFD, as the Unicode standard recommends.
std::u16string Utf8ToWide(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    const auto byteAt = [&](std::size_t i) { return static_cast<uint8_t>(bytes[i]); };
    std::size_t i = 0;
    while (i < bytes.size()) {
        const uint8_t lead = byteAt(i);
        if (lead < 0x80) {
            out += lead;
            ++i;
            continue;
        }
        int trail = 0;
        // Narrower bounds for the first trail byte exclude overlong forms (after 0xE0 or 0xF0),
        // surrogates (after 0xED) and values past U+10FFFF (after 0xF4).
        uint8_t low = 0x80, high = 0xBF; // allowed range of the first trail byte
        char32_t c = 0;
        // Leads from 0x80 to 0xC1 and from 0xF5 up leave trail at 0, so each of them becomes one
        // U+FFFD.
        if (lead >= 0xC2 && lead <= 0xDF) {
            trail = 1;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            trail = 2;
            c = lead & 0x0F;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            trail = 3;
            c = lead & 0x07;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        }
        std::size_t next = i + 1;
        int taken = 0;
        while (taken < trail && next < bytes.size()) {
            const uint8_t b = byteAt(next);
            // A byte out of range ends the sequence without being taken, so it starts the next
            // sequence.
            if (b < (taken == 0 ? low : 0x80) || b > (taken == 0 ? high : 0xBF))
                break;
            c = (c << 6) | (b & 0x3F);
            ++next;
            ++taken;
        }
        // A truncated sequence gives one replacement, and i moves past only the bytes taken: E2 82
        // followed by 41 gives U+FFFD and then 'A'.
        if (trail > 0 && taken == trail)
            AppendUtf16(out, c);
        else
            out += ReplacementChar;
        i = next;
    }
    return out;
}

// iconv's name for UTF-16 in this machine's byte order, so its output can be read as char16_t
// directly.
constexpr const char* HostUtf16 =
    std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

class TIconv {
public:
    TIconv(const std::string& to, const std::string& from)
        : Handle(iconv_open(to.c_str(), from.c_str())) {}
    ~TIconv() {
        if (Valid())
            iconv_close(Handle);
    }
    TIconv(const TIconv&) = delete;
    TIconv& operator=(const TIconv&) = delete;

    // iconv_open signals a failure by returning (iconv_t)-1.
    bool Valid() const { return Handle != reinterpret_cast<iconv_t>(-1); }

    // Converts all of the input; `skip` tells how many input bytes an undefined character at the
    // given position spans, and `unmapped` is written in its place.
    template <typename Out, typename Skip>
    void Convert(const char* input, std::size_t inputSize, Out& out,
                 typename Out::value_type unmapped, Skip skip) {
        using Unit = typename Out::value_type;
        char* in = const_cast<char*>(input);
        std::size_t inLeft = inputSize;
        Unit chunk[256];
        for (;;) {
            char* outPtr = reinterpret_cast<char*>(chunk);
            std::size_t outLeft = sizeof(chunk);
            // A null input flushes the state of encodings that hold back a character.
            const bool flushing = inLeft == 0;
            // Each call writes at most chunk's 256 units; E2BIG means the chunk ran full, and the
            // loop goes on.
            const std::size_t result = flushing ? iconv(Handle, nullptr, nullptr, &outPtr, &outLeft)
                                                : iconv(Handle, &in, &inLeft, &outPtr, &outLeft);
            const int error = result == static_cast<std::size_t>(-1) ? errno : 0;
            // Whatever was converted before an error is kept.
            out.append(chunk, (reinterpret_cast<Unit*>(outPtr) - chunk));
            if (error == E2BIG)
                continue;
            if (flushing)
                break;
            if (error == EILSEQ || error == EINVAL) {
                // An incomplete sequence at the end takes the rest with it.
                const std::size_t skipped = skip(in, inLeft);
                // EINVAL is an incomplete sequence at the end of the input, so everything left
                // goes with one replacement; EILSEQ skips only as many bytes as skip returns.
                const std::size_t step = error == EINVAL ? inLeft : skipped;
                out += unmapped;
                in += step;
                inLeft -= step;
            } else if (error != 0) {
                // Any other error stops the conversion and keeps what was already converted.
                break;
            }
        }
    }

private:
    iconv_t Handle;
};

// Converts all of the input or nothing: any byte sequence the set does not define fails it.
std::optional<std::u16string> StrictIconv(const std::string& charset, std::string_view bytes) {
    // A set that iconv does not know gives nothing.
    TIconv converter(HostUtf16, charset);
    if (!converter.Valid())
        return std::nullopt;
    std::u16string out;
    bool invalid = false;
    converter.Convert(bytes.data(), bytes.size(), out, u'?',
                      [&invalid](const char*, std::size_t) -> std::size_t {
                          invalid = true;
                          return 1;
                      });
    if (invalid)
        return std::nullopt;
    return out;
}

std::string IconvName(uint32_t codePage) {
    // Code page 1252, for example, is asked of iconv as "CP1252".
    return "CP" + std::to_string(codePage);
}

char16_t ReadUnit(const char* p) {
    char16_t unit;
    // The unit is copied instead of cast, because the byte position need not be aligned for
    // char16_t.
    std::memcpy(&unit, p, sizeof unit);
    return unit;
}

} // namespace

uint32_t AnsiCodePage() {
    // Worked out once, on first use, from the user's locale name.
    static const uint32_t codePage = AnsiCodePageOfLocaleName(UserLocaleName());
    return codePage;
}

std::string LocaleCharset() {
    const std::string name = nl_langinfo(CODESET);
    // An empty name, or the name the C locale reports for plain ASCII, is taken as UTF-8.
    return name.empty() || name == "ANSI_X3.4-1968" ? "UTF-8" : name;
}

std::optional<std::u16string> StrictCharsetToWide(const std::string& charset,
                                                  std::string_view bytes) {
    if (!IsUtf8Name(charset))
        return StrictIconv(charset, bytes);
    // Valid UTF-8 is exactly what survives decoding and encoding again unchanged.
    std::u16string text = Utf8ToWide(bytes);
    if (WideToUtf8(text) != bytes)
        return std::nullopt;
    return text;
}

std::string WideToCodePage(uint32_t codePage, std::u16string_view text) {
    // UTF-8 skips iconv and uses the hand-written conversion.
    if (codePage == Utf8CodePage)
        return WideToUtf8(text);
    std::string out;
    TIconv converter(IconvName(codePage), HostUtf16);
    if (!converter.Valid()) {
        // Without a converter for the code page, ASCII passes through and every other unit becomes
        // "?", so a surrogate pair gives two.
        for (char16_t c : text)
            out += c < 0x80 ? static_cast<char>(c) : '?';
        return out;
    }
    // A surrogate pair is one character and so one "?".
    converter.Convert(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t),
                      out, '?', [](const char* at, std::size_t left) -> std::size_t {
                          if (left >= 4 && IsHighSurrogate(ReadUnit(at)) &&
                              IsLowSurrogate(ReadUnit(at + 2)))
                              return 4;
                          return 2;
                      });
    return out;
}

std::u16string CodePageToWide(uint32_t codePage, std::string_view bytes) {
    if (codePage == Utf8CodePage)
        return Utf8ToWide(bytes);
    std::u16string out;
    TIconv converter(HostUtf16, IconvName(codePage));
    if (!converter.Valid()) {
        // Without a converter, ASCII bytes pass through and every other byte becomes "?".
        for (char c : bytes)
            out += static_cast<uint8_t>(c) < 0x80 ? static_cast<char16_t>(c) : u'?';
        return out;
    }
    converter.Convert(bytes.data(), bytes.size(), out, u'?',
                      [](const char*, std::size_t) -> std::size_t { return 1; });
    return out;
}

#endif
