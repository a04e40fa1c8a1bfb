/*
 * Converts between raw file-name bytes and QString. On POSIX, NameOfBytes decodes each well-formed
 * UTF-8 sequence and stores every other byte as one unit from EscapeBase upward, and BytesOfName
 * writes those units back as their bytes, so a round trip restores the original bytes. ShownName
 * and NameIsText find the same escaped units through EscapedByteAt. On Windows the conversions are
 * plain UTF-8 and no unit counts as escaped.
 */
#include "filelist/FileNameBytes.h"

namespace {

constexpr char16_t EscapeBase = 0xDC00; // + the byte, 0x80 to 0xFF

// Whether name[i] stands for a byte that is not UTF-8 (never on Windows).
bool EscapedByteAt(const QString& name, qsizetype i) {
#ifdef _WIN32
    Q_UNUSED(name);
    Q_UNUSED(i);
    return false;
#else
    const char16_t unit = name[i].unicode();
    // A unit in this range right after a high surrogate is the second half of a decoded pair, real
    // text rather than an escaped byte.
    return unit >= EscapeBase + 0x80 && unit <= EscapeBase + 0xFF &&
           (i == 0 || !QChar::isHighSurrogate(name[i - 1].unicode()));
#endif
}

#ifndef _WIN32
// The length of the well-formed UTF-8 sequence at bytes[i] (as Unicode defines it: no overlong
// forms, no surrogates, nothing above U+10FFFF), or 0.
std::size_t SequenceLength(std::string_view bytes, std::size_t i, char32_t& code) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = at(i);
    std::size_t length = 0;
    char32_t low = 0x80, high = 0xBF; // the range of the second byte
    // ASCII always decodes, so only bytes 0x80 to 0xFF are ever escaped.
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        // Narrowing the second byte's range rejects overlong forms after 0xE0 and 0xF0, surrogates
        // after 0xED, and code points above U+10FFFF after 0xF4.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // A truncated sequence at the end gives 0, so only its lead byte is escaped and decoding
    // resumes at the next byte.
    if (i + length > bytes.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = at(i + k);
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    return length;
}
#endif

} // namespace

QString NameOfBytes(std::string_view bytes) {
#ifdef _WIN32
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
#else
    QString name;
    name.reserve(static_cast<qsizetype>(bytes.size()));
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t code = 0;
        const std::size_t length = SequenceLength(bytes, i, code);
        if (length == 0) {
            // The byte becomes EscapeBase plus its value, e.g. 0xFF becomes U+DCFF.
            name += QChar(static_cast<char16_t>(EscapeBase + static_cast<unsigned char>(bytes[i])));
            ++i;
            continue;
        }
        name += QString::fromUcs4(&code, 1);
        i += length;
    }
    return name;
#endif
}

std::string BytesOfName(const QString& name) {
#ifdef _WIN32
    return name.toUtf8().toStdString();
#else
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(name.size()));
    qsizetype start = 0; // of the run of text not yet written
    // Text between escapes is written as UTF-8, one run at a time.
    const auto flush = [&](qsizetype end) {
        bytes += QStringView(name).sliced(start, end - start).toUtf8().toStdString();
    };
    for (qsizetype i = 0; i < name.size(); ++i)
        if (EscapedByteAt(name, i)) {
            flush(i);
            bytes += static_cast<char>(name[i].unicode() - EscapeBase);
            start = i + 1;
        }
    // Writes the run after the last escape, or the whole name when there is none.
    flush(name.size());
    return bytes;
#endif
}

QString ShownName(const QString& name) {
    // Text names are returned as they are, so no scan-and-rebuild happens for them.
    if (NameIsText(name))
        return name;
    QString shown;
    for (qsizetype i = 0; i < name.size(); ++i)
        shown += EscapedByteAt(name, i)
                     ? QStringLiteral("\\x") +
                           QString::number(name[i].unicode() - EscapeBase, 16).toUpper()
                     : QString(name[i]);
    return shown;
}

bool NameIsText(const QString& name) {
    for (qsizetype i = 0; i < name.size(); ++i)
        if (EscapedByteAt(name, i))
            return false;
    return true;
}
