// XXH3 on AVX-512.
#define XXH_INLINE_ALL
// Must come before the include so that xxhash builds its AVX-512 path.
#define XXH_VECTOR XXH_AVX512
#include <xxhash.h>

#include "hash/XXHashKernels.h"

#include "hash/XXH3TierBody.h"

extern const TXXH3Kernel XXH3KernelAVX512{Update, Digest64, Digest128};
