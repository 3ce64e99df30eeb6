#pragma once
#include "libs/heap/Allocator.h"

namespace kv {

// Has nothing left to give: pushed onto the allocation context, every
// allocation after it fails.
class ExhaustedAllocator final : public Allocator {
public:
    void* Alloc(uint64_t, uint32_t, uint32_t) override { return nullptr; }
    void* AllocAligned(uint64_t, uint32_t, uint64_t, uint32_t) override { return nullptr; }
    void Free(void*, uint32_t) override {}
    void FreeAligned(void*, uint32_t) override {}
};

}  // namespace kv
