// XXH3 on the baseline of the target: SSE2 on x86-64, plain integers elsewhere.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include "hash/XXHashKernels.h"

#include "hash/XXH3TierBody.h"

extern const TXXH3Kernel XXH3KernelPortable{Update, Digest64, Digest128};
