#pragma once

#include <QString>

#include <string>
#include <string_view>

// File names as the system gives them, held in a QString without loss. On POSIX systems a name is
// bytes: those that are not UTF-8 become the lone surrogates U+DC80 to U+DCFF, which no decoded
// text holds, and turn back into the same bytes. On Windows names are UTF-16 already; the bytes
// are their UTF-8. Runtime cost O(length).
QString NameOfBytes(std::string_view bytes);
std::string BytesOfName(const QString& name);

// The name for the eye: each byte that is not UTF-8 as \xHH.
QString ShownName(const QString& name);

// Whether the name is text (every byte UTF-8), so that it can go through the clipboard.
bool NameIsText(const QString& name);
