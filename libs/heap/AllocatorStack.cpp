/*
 * Every allocation and release fetches the one instance and goes to the allocator now on top of
 * its allocators stack, with the top flags and tag, so a block is released through whichever
 * allocator is on top at release time.
 */
#include "libs/heap/AllocatorStack.h"

#include "libs/heap/HeapFault.h"
#include "libs/heap/MallocAllocator.h"

namespace kv {

namespace {
// Constant-initialized, so the context exists with the malloc allocator as its base before any
// dynamic initializer allocates.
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
    EndOutOfMemory(size, alignment);
}

}  // namespace kv
