/*
 * Provides CRC-32C and CRC-64/XZ as digest engines. CRC-32C keeps a CRCState prepared from
 * CRC32CParameters and runs through CRCFeed. CRC-64/XZ keeps a bare 64-bit register that the
 * active path of CRC64Dispatch advances: compile-time slice-by-8 tables everywhere and, on x86
 * builds, carry-less folding over whole 16-byte blocks whose 16-byte result is finished through
 * the same tables. Both engines start from an all-ones register and apply the final XOR only in
 * Finish, so Feed may be called any number of times before it.
 */
#include "hash/CRCExtra.h"

#include "hash/CRC.h"
#include "hash/CRC64Fold.h"
#include "hash/CpuFeatures.h"
#include "hash/WordOps.h"

#include <algorithm>
#include <array>

namespace {

// CRC-64/XZ: polynomial 42F0E1EBA9EA3693, bit-reversed; initial value and final XOR all ones.
constexpr uint64_t PolyReflected = 0xC96C5795D7870F42u;
constexpr uint64_t AllOnes = ~uint64_t{0};

using TSlices = std::array<std::array<uint64_t, 256>, 8>;

// Slices[0] is the byte-wise table. Slices[k][i] is the register change for byte i followed by k
// zero bytes, built by running the entry of the previous slice one more byte through Slices[0].
constexpr TSlices MakeSlices() {
    TSlices t{};
    for (uint64_t i = 0; i < 256; ++i) {
        uint64_t v = i;
        for (int bit = 0; bit < 8; ++bit)
            v = (v & 1) ? (v >> 1) ^ PolyReflected : v >> 1;
        t[0][i] = v;
    }
    for (int k = 1; k < 8; ++k)
        for (int i = 0; i < 256; ++i)
            t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}

constexpr TSlices Slices = MakeSlices();

// Each 8-byte step loads little-endian and XORs the register in. The first byte still has seven
// bytes after it, so it indexes t[7], and the last byte indexes t[0]. The remaining 0 to 7 bytes
// go one at a time.
uint64_t RunSlices(uint64_t reg, const uint8_t* p, std::size_t n) {
    const TSlices& t = Slices;
    for (; n >= 8; n -= 8, p += 8) {
        const uint64_t a = LoadLE64(p) ^ reg;
        reg = t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^
              t[4][(a >> 24) & 0xFF] ^ t[3][(a >> 32) & 0xFF] ^ t[2][(a >> 40) & 0xFF] ^
              t[1][(a >> 48) & 0xFF] ^ t[0][a >> 56];
    }
    for (; n != 0; --n, ++p)
        reg = (reg >> 8) ^ t[0][(reg ^ *p) & 0xFF];
    return reg;
}

#ifdef CORVANTH_CRC64_FOLD_X86
constexpr uint64_t PolyNormal = 0x42F0E1EBA9EA3693u;
// Below this the folding set-up costs more than it saves.
constexpr std::size_t FoldMin = 64;

// x^n modulo P, bit-reversed as the reflected register holds it.
constexpr uint64_t PowerModP(int n) {
    // The loop works unreflected, shifting left and reducing by PolyNormal at each x^64 overflow.
    // The reversal after it moves bit i to bit 63 - i.
    uint64_t r = 1; // x^0, not reflected
    for (int i = 0; i < n; ++i)
        r = (r & (uint64_t{1} << 63)) ? (r << 1) ^ PolyNormal : r << 1;
    uint64_t reflected = 0;
    for (int i = 0; i < 64; ++i)
        reflected |= ((r >> i) & 1) << (63 - i);
    return reflected;
}

struct TFoldConstants {
    uint64_t Fold[16][2];
};

constexpr TFoldConstants MakeFoldConstants() {
    TFoldConstants c{};
    for (int k = 1; k <= 16; ++k) {
        c.Fold[k - 1][0] = PowerModP(128 * k + 63);
        c.Fold[k - 1][1] = PowerModP(128 * k - 1);
    }
    return c;
}

constexpr TFoldConstants FoldConstants = MakeFoldConstants();

template <void (*Kernel)(const uint64_t (*)[2], uint64_t, const uint8_t*, std::size_t, uint8_t*)>
uint64_t RunFolding(uint64_t reg, const uint8_t* p, std::size_t n) {
    if (n < FoldMin)
        return RunSlices(reg, p, n);
    // n is rounded down to a multiple of 16. For example, 100 bytes give a folded body of 96 bytes
    // and a tail of 4 that goes through the tables.
    const std::size_t body = n & ~std::size_t{15};
    uint8_t last[16];
    Kernel(FoldConstants.Fold, reg, p, body, last);
    // The kernel leaves 16 bytes whose CRC from a zero register is the register after the body.
    // Those bytes are run from 0 first, then the tail continues from that register.
    return RunSlices(RunSlices(0, last, sizeof last), p + body, n - body);
}

bool HasClmul() {
    return CpuFeatures().SSE41 && CpuFeatures().PCLMUL;
}
bool HasVpclmul512() {
    const TCpuFeatures& f = CpuFeatures();
    return f.SSE41 && f.PCLMUL && f.VPCLMUL && f.AVX512;
}

// The paths are ordered widest first; the null feature test marks the path every machine can run.
constexpr TKernelPath<TCRC64Run> AllCRC64[] = {
    {"vpclmul512", RunFolding<CRC64FoldVpclmul>, HasVpclmul512},
    {"clmul", RunFolding<CRC64FoldClmul>, HasClmul},
    {"portable", RunSlices, nullptr}};
#else
constexpr TKernelPath<TCRC64Run> AllCRC64[] = {{"portable", RunSlices, nullptr}};
#endif

class TCRC32CEngine final : public TDigestEngine {
public:
    TCRC32CEngine() {
        const uint32_t* p = CRC32CParameters;
        CRCPrepare(FState, p[0], p[1], p[2], p[3], p[4]);
        // An empty feed returns the finished CRC of no input, so Finish gives the right value even
        // when Feed is never called.
        FValue = CRCFeed(FState, nullptr, 0);
    }
    void Feed(const uint8_t* data, std::size_t length) override {
        // CRCFeed takes at most a uint32_t at a time.
        constexpr std::size_t Piece = std::size_t{1} << 30;
        // Pieces of 2^30 bytes keep each count within uint32_t; a zero length runs no piece.
        for (std::size_t done = 0; done < length; done += Piece)
            FValue =
                CRCFeed(FState, data + done, static_cast<uint32_t>(std::min(Piece, length - done)));
    }
    void Finish(uint8_t* digest) override { StoreBE32(digest, FValue); }

private:
    CRCState FState;
    uint32_t FValue;
};

class TCRC64Engine final : public TDigestEngine {
public:
    void Feed(const uint8_t* data, std::size_t length) override {
        FRegister = CRC64Dispatch().Active()(FRegister, data, length);
    }
    // The register is XORed with all ones here rather than in Feed, then stored most significant
    // byte first.
    void Finish(uint8_t* digest) override { StoreBE64(digest, FRegister ^ AllOnes); }

private:
    uint64_t FRegister = AllOnes;
};

} // namespace

const TKernelDispatch<TCRC64Run>& CRC64Dispatch() {
    // The table is built on the first call; a function-local static is initialised once even with
    // concurrent callers.
    static const TKernelDispatch<TCRC64Run> dispatch(AllCRC64);
    return dispatch;
}

std::unique_ptr<TDigestEngine> NewCRC32C(int) {
    return std::make_unique<TCRC32CEngine>();
}

std::unique_ptr<TDigestEngine> NewCRC64(int) {
    return std::make_unique<TCRC64Engine>();
}
