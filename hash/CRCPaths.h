#pragma once

// The interchangeable ways of running a CRC register over bytes. Every path gives the register
// that the byte-wise loop gives, so tests and benchmarks can take them one by one.

#include "hash/CRC.h"
#include "hash/Dispatch.h"

#include <cstddef>
#include <cstdint>

// Runs state.Register over the bytes; count may be 0.
using TCRCFeed = void (*)(CRCState& state, const uint8_t* data, size_t count);
using TCRCPath = TKernelPath<TCRCFeed>;
using TCRCFeeds = TKernelDispatch<TCRCFeed>;

// The paths this machine can run, the fastest first and the byte-wise reference last; CRCFeed
// uses the active one.
const TCRCFeeds& CRCFeeds();
