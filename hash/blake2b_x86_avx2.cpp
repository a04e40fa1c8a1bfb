// BLAKE2b on AVX2: rotations by byte shuffles, message words gathered from the block in memory.
#include "hash/BLAKE2b.h"

#include <immintrin.h>

#include <cstring>

namespace {

inline __m256i Ror24(__m256i x) {
    const __m256i bytes = _mm256_setr_epi8(3, 4, 5, 6, 7, 0, 1, 2, 11, 12, 13, 14, 15, 8, 9, 10, 3,
                                           4, 5, 6, 7, 0, 1, 2, 11, 12, 13, 14, 15, 8, 9, 10);
    return _mm256_shuffle_epi8(x, bytes);
}

inline __m256i Ror16(__m256i x) {
    const __m256i bytes = _mm256_setr_epi8(2, 3, 4, 5, 6, 7, 0, 1, 10, 11, 12, 13, 14, 15, 8, 9, 2,
                                           3, 4, 5, 6, 7, 0, 1, 10, 11, 12, 13, 14, 15, 8, 9);
    return _mm256_shuffle_epi8(x, bytes);
}

inline __m256i Ror63(__m256i x) {
    return _mm256_xor_si256(_mm256_srli_epi64(x, 63), _mm256_add_epi64(x, x));
}

// The words are picked one by one: they do not depend on the state, so their loads run while
// the rounds wait on their own chain of dependent steps.
class TMessage {
public:
    explicit TMessage(const uint8_t* block) { std::memcpy(FWords, block, sizeof FWords); }
    template <class W>
    __m256i Words() const {
        return _mm256_set_epi64x(FWords[W::W3], FWords[W::W2], FWords[W::W1], FWords[W::W0]);
    }

private:
    long long FWords[16];
};

} // namespace

#include "hash/Blake2bTierBody.h"

void BLAKE2bCompressAVX2(uint64_t* h, uint64_t* counter, const uint8_t* blocks, std::size_t count,
                         uint64_t increment, bool last) {
    CompressVector(h, counter, blocks, count, increment, last);
}
