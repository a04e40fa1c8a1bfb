/*
 * Exposes the header's KeccakAbsorb under a portable name, with arguments passed unchanged.
 */
#include "hash/KeccakKernel.h"
#include "hash/SHA3.h"

void KeccakAbsorbPortable(uint64_t* state, const uint8_t* blocks, std::size_t count,
                          std::size_t rate) {
    KeccakAbsorb(state, blocks, count, rate);
}
