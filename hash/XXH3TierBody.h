// The body of every XXH3 tier file, included after xxhash.h was included inline with the tier's
// XXH_VECTOR; no include guard, one copy per file. Plain C calls only: a C++ template instantiated
// here could be shared with the rest of the program and carry this file's instructions there.

namespace {

void Update(void* state, const uint8_t* data, std::size_t length) {
    XXH3_64bits_update(static_cast<XXH3_state_t*>(state), data, length);
}

void Digest64(const void* state, uint8_t digest[8]) {
    XXH64_canonicalFromHash(reinterpret_cast<XXH64_canonical_t*>(digest),
                            XXH3_64bits_digest(static_cast<const XXH3_state_t*>(state)));
}

void Digest128(const void* state, uint8_t digest[16]) {
    XXH128_canonicalFromHash(reinterpret_cast<XXH128_canonical_t*>(digest),
                             XXH3_128bits_digest(static_cast<const XXH3_state_t*>(state)));
}

} // namespace
