#pragma once

#include <QByteArray>

// Bytes of a given size that differ with the seed and from block to block, for test files.
inline QByteArray TestContent(int size, int seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + seed * 7 + (i >> 8)) & 0xFF);
    return bytes;
}
