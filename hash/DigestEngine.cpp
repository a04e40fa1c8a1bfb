/*
 * Base FeedReads for engines that do not read by themselves: raises.
 */
#include "hash/DigestEngine.h"

#include "hash/DigUtil.h"

void TDigestEngine::FeedReads(uint64_t, const TPartReader&) {
    throw EDigException("This digest does not read by itself");
}
