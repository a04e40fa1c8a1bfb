#pragma once

#include "hash/DigestEngine.h"

// xxHash's digests, written in canonical (big-endian) byte order as its tools print them. bits
// must be the algorithm's size (32, 64, 64, 128); another value throws EDigException. XXH3 and
// XXH128 run on the widest vector code the CPU has. Runtime cost O(length).
std::unique_ptr<TDigestEngine> NewXXH32(int bits);
std::unique_ptr<TDigestEngine> NewXXH64(int bits);
std::unique_ptr<TDigestEngine> NewXXH3(int bits);
std::unique_ptr<TDigestEngine> NewXXH128(int bits);
