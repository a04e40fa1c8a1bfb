// BLAKE2b on AVX-512VL: one-instruction rotations, and each round's message words picked from
// the block's two 512-bit halves by one two-source permutation.
#include "hash/BLAKE2b.h"

#include <immintrin.h>

namespace {

inline __m256i Ror24(__m256i x) {
    return _mm256_ror_epi64(x, 24);
}

inline __m256i Ror16(__m256i x) {
    return _mm256_ror_epi64(x, 16);
}

inline __m256i Ror63(__m256i x) {
    return _mm256_ror_epi64(x, 63);
}

class TMessage {
public:
    explicit TMessage(const uint8_t* block)
        : FLow(_mm512_loadu_si512(block)), FHigh(_mm512_loadu_si512(block + 64)) {}
    template <class W>
    __m256i Words() const {
        const __m512i index = _mm512_setr_epi64(W::W0, W::W1, W::W2, W::W3, 0, 0, 0, 0);
        return _mm512_castsi512_si256(_mm512_permutex2var_epi64(FLow, index, FHigh));
    }

private:
    __m512i FLow, FHigh;
};

} // namespace

#include "hash/Blake2bTierBody.h"

void BLAKE2bCompressAVX512(uint64_t* h, uint64_t* counter, const uint8_t* blocks, std::size_t count,
                           uint64_t increment, bool last) {
    CompressVector(h, counter, blocks, count, increment, last);
}
