#pragma once

#include "hash/DigFmt.h"
#include "hash/DigUtil.h"
#include "hash/DigestEngine.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

inline std::string Hex(const void* data, std::size_t length) {
    return TFormat_HEX::FormatBytes(data, static_cast<int32_t>(length));
}

inline std::string Hex(const std::string& bytes) {
    return Hex(bytes.data(), bytes.size());
}

// The reference digest from libcrypto, in upper-case hexadecimal.
inline std::string OpenSSLHex(const EVP_MD* md, const void* data, std::size_t length) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    EVP_Digest(data, length, digest, &digestLength, md, nullptr);
    return Hex(digest, digestLength);
}

// count bytes of a Mersenne twister seeded with seed: the same bytes on every machine.
inline std::string RandomBytes(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// Feeds data to the engine in runs of random length from 1 to maxRun (the whole data at once
// when maxRun is 0) and returns its digest of bytes bytes, in lower-case hexadecimal.
inline std::string DigestInRuns(TDigestEngine& engine, const std::string& data, std::size_t bytes,
                                std::mt19937& random, std::size_t maxRun) {
    const auto* p = reinterpret_cast<const uint8_t*>(data.data());
    std::size_t fed = 0;
    while (fed < data.size()) {
        std::size_t run = data.size() - fed;
        if (maxRun > 0)
            run = std::min(run, std::uniform_int_distribution<std::size_t>(1, maxRun)(random));
        engine.Feed(p + fed, run);
        fed += run;
    }
    std::vector<uint8_t> digest(bytes);
    engine.Finish(digest.data());
    std::string hex = Hex(digest.data(), digest.size());
    std::transform(hex.begin(), hex.end(), hex.begin(),
                   [](char c) { return static_cast<char>(std::tolower(c)); });
    return hex;
}

#ifndef _WIN32
// Whether a peer tool is on the PATH.
inline bool PeerInstalled(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The first line that a shell command prints on standard output, without its line end.
inline std::string PeerLine(const std::string& command) {
    std::string line;
    if (std::FILE* peer = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        if (std::fgets(buffer, sizeof buffer, peer) != nullptr)
            line = buffer;
        pclose(peer);
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}
#endif

// The system's reasons, as the stream layer reports them, for a missing file and for a folder:
// the C runtime's words on every system (Windows' errors are told so too).
inline std::string MissingFileReason() {
    return "No such file or directory";
}
inline std::string FolderReason() {
    return "Is a directory";
}

// Records every wipe while alive, checking that each wiped range really is zero.
class TWipeLog {
public:
    struct TRange {
        const uint8_t* Start;
        int64_t Length;
        bool AllZero;
        bool Covers(const void* start, int64_t length) const {
            const auto* p = static_cast<const uint8_t*>(start);
            return p >= Start && p + length <= Start + Length;
        }
    };

    TWipeLog() {
        Active() = this;
        SetWipeObserver(&Observe);
    }
    ~TWipeLog() {
        SetWipeObserver(nullptr);
        Active() = nullptr;
    }

    std::vector<TRange> Ranges;

    // The index of the first recorded range that covers the given one and was zero, or -1.
    int FindZeroed(const void* start, int64_t length) const {
        for (std::size_t i = 0; i < Ranges.size(); ++i)
            if (Ranges[i].AllZero && Ranges[i].Covers(start, length))
                return static_cast<int>(i);
        return -1;
    }

private:
    static TWipeLog*& Active() {
        static TWipeLog* active = nullptr;
        return active;
    }
    static void Observe(const void* buffer, int64_t length) {
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        bool zero = true;
        for (int64_t i = 0; i < length; ++i)
            zero = zero && bytes[i] == 0;
        Active()->Ranges.push_back({bytes, length, zero});
    }
};

// A fresh folder per test for the files it writes.
class TTempFolderTest : public testing::Test {
protected:
    void SetUp() override {
        FDir = std::filesystem::temp_directory_path() /
               ("corvanth-hash-" + std::to_string(::getpid()));
        std::filesystem::create_directories(FDir);
    }
    void TearDown() override { std::filesystem::remove_all(FDir); }

    std::filesystem::path Write(const std::string& name, const std::string& content) {
        const std::filesystem::path path = FDir / name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    std::filesystem::path FDir;
};
