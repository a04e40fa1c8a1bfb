#pragma once

// The few libcrypto digest calls the tests make, answered on Windows by the system's own CNG
// (bcrypt), so that the same tests keep a referee nobody here wrote. Nothing else of libcrypto.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <cstddef>

#define EVP_MAX_MD_SIZE 64

struct EVP_MD {
    const wchar_t* Algorithm; // CNG's name of it
};
struct engine_st;
using ENGINE = engine_st;

inline const EVP_MD* EVP_md5() {
    static const EVP_MD md{BCRYPT_MD5_ALGORITHM};
    return &md;
}
inline const EVP_MD* EVP_sha1() {
    static const EVP_MD md{BCRYPT_SHA1_ALGORITHM};
    return &md;
}
inline const EVP_MD* EVP_sha256() {
    static const EVP_MD md{BCRYPT_SHA256_ALGORITHM};
    return &md;
}
inline const EVP_MD* EVP_sha384() {
    static const EVP_MD md{BCRYPT_SHA384_ALGORITHM};
    return &md;
}
inline const EVP_MD* EVP_sha512() {
    static const EVP_MD md{BCRYPT_SHA512_ALGORITHM};
    return &md;
}
// Windows 11 24H2 has SHA-3 in CNG, under this name; no CNG has BLAKE2b. Where the system lacks
// one, EVP_Digest fails, and the test comparing with it fails: the referee cannot answer there.
inline const EVP_MD* EVP_sha3_256() {
    static const EVP_MD md{L"SHA3-256"};
    return &md;
}
inline const EVP_MD* EVP_blake2b512() {
    static const EVP_MD md{L"BLAKE2b-512"};
    return &md;
}

// 1 on success, 0 on failure, as libcrypto answers.
inline int EVP_Digest(const void* data, std::size_t count, unsigned char* md, unsigned int* size,
                      const EVP_MD* type, ENGINE*) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, type->Algorithm, nullptr, 0)))
        return 0;
    DWORD length = 0, written = 0;
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool ok = BCRYPT_SUCCESS(BCryptGetProperty(algorithm, BCRYPT_HASH_LENGTH,
                                               reinterpret_cast<PUCHAR>(&length), sizeof length,
                                               &written, 0)) &&
              length <= EVP_MAX_MD_SIZE &&
              BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
    auto* bytes = static_cast<PUCHAR>(const_cast<void*>(data));
    // CNG takes at most a ULONG at a time.
    for (std::size_t done = 0; ok && done < count;) {
        const ULONG piece = static_cast<ULONG>(std::min<std::size_t>(count - done, 1u << 30));
        ok = BCRYPT_SUCCESS(BCryptHashData(hash, bytes + done, piece, 0));
        done += piece;
    }
    ok = ok && BCRYPT_SUCCESS(BCryptFinishHash(hash, md, length, 0));
    if (hash != nullptr)
        BCryptDestroyHash(hash);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    if (ok && size != nullptr)
        *size = length;
    return ok ? 1 : 0;
}
