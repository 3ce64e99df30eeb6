#include "libs/heap/AllocatorStack.h"

#include "libs/errors/AbnormalEnd.h"
#include "libs/errors/ErrorHandler.h"
#include "libs/heap/MallocAllocator.h"

#include <cstdio>

namespace kv {

namespace {
constinit Permanent<AllocatorStack> permanent(&permanentMallocAllocator.value);
}  // namespace

AllocatorStack& AllocatorStack::Instance() {
    return permanent.value;
}

void* AllocatorStack::Alloc(uint64_t size) {
    AllocatorStack& s = Instance();
    return s.allocators.Top()->Alloc(size, s.flags.Top(), s.tags.Top());
}

void* AllocatorStack::AllocAligned(uint64_t size, uint64_t alignment) {
    AllocatorStack& s = Instance();
    return s.allocators.Top()->AllocAligned(size, s.flags.Top(), alignment, s.tags.Top());
}

void AllocatorStack::Free(void* block) {
    AllocatorStack& s = Instance();
    s.allocators.Top()->Free(block, s.tags.Top());
}

void AllocatorStack::FreeAligned(void* block) {
    AllocatorStack& s = Instance();
    s.allocators.Top()->FreeAligned(block, s.tags.Top());
}

void* AllocateAligned(uint64_t size, uint64_t alignment) {
    if (void* block = AllocatorStack::AllocAligned(size, alignment))
        return block;
    // Formatted on the stack: the heap just failed.
    char message[1024];
    std::snprintf(message, sizeof message, "Failed to allocate %llu bytes with alignment %llu",
                  static_cast<unsigned long long>(size), static_cast<unsigned long long>(alignment));
    CurrentErrorHandler.load()->OnFatal("pMem", "libs/heap/NewCustom", 105, 0, message);
    EndProcessAbnormally(kOutOfMemoryMarker);
}

}  // namespace kv
