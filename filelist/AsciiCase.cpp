/*
 * Changes case and compares QStrings by running the ASCII helpers over each UTF-16 unit, so other
 * characters stay unchanged.
 */
#include "filelist/AsciiCase.h"

#include "platform/AsciiText.h"

namespace {

// Views the string's UTF-16 units in place, without copying, for the comparison helper.
std::u16string_view View(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

} // namespace

QString AsciiUpperCase(const QString& text) {
    QString result = text;
    for (QChar& c : result)
        c = QChar(AsciiUpper(c.unicode()));
    return result;
}

QString AsciiLowerCase(const QString& text) {
    QString result = text;
    for (QChar& c : result)
        c = QChar(AsciiLower(c.unicode()));
    return result;
}

bool SameTextAscii(const QString& a, const QString& b) {
    return SameTextAscii(View(a), View(b));
}
