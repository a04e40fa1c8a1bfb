#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

// Memory that the system copies file blocks into, aligned to a page: the kernel's copy into a
// buffer 16 bytes off a page costs about 15 % more CPU (measured on a cached GiB, 256 KiB reads:
// 0.193 s against 0.165 s), which shows at the speed of a CRC.
inline constexpr std::align_val_t BlockAlignment{4096};

struct TBlockDelete {
    void operator()(uint8_t* block) const { ::operator delete[](block, BlockAlignment); }
};
using TBlockBuffer = std::unique_ptr<uint8_t[], TBlockDelete>;

// Uninitialised, as std::make_unique_for_overwrite leaves it.
inline TBlockBuffer NewBlockBuffer(std::size_t size) {
    return TBlockBuffer(static_cast<uint8_t*>(::operator new[](size, BlockAlignment)));
}
