// XXH3 on AVX2.
#define XXH_INLINE_ALL
// Must come before the include so that xxhash builds its AVX2 path.
#define XXH_VECTOR XXH_AVX2
#include <xxhash.h>

#include "hash/XXHashKernels.h"

#include "hash/XXH3TierBody.h"

extern const TXXH3Kernel XXH3KernelAVX2{Update, Digest64, Digest128};
