#pragma once
#include "libs/heap/Allocator.h"
#include "libs/heap/BoundedStack.h"

#include <cstdint>

namespace kv {

// The process's allocation context: every allocation and release goes to the
// allocator on top of its allocators stack (the `MallocAllocator` unless one is
// pushed), with the top flags and tag. It exists from load time to the end of
// the process. The stacks change only while the process has one thread, so
// readers take no lock.
class AllocatorStack {
public:
    static AllocatorStack& Instance();

    // May return null; only AllocateAligned turns null into a fatal error.
    static void* Alloc(uint64_t size);
    static void* AllocAligned(uint64_t size, uint64_t alignment);
    static void Free(void* block);
    // The release of blocks from operator new and AllocateAligned.
    static void FreeAligned(void* block);

    constexpr explicit AllocatorStack(Allocator* base) : allocators(base) {}

    BoundedStack<uint32_t> flags{1};
    BoundedStack<uint64_t> alignments{16};  // kept for its place; nothing reads it
    BoundedStack<Allocator*> allocators;
    BoundedStack<uint32_t> tags{0};
};

// A block of size bytes with the given alignment; never null: a failed
// allocation is reported (see HeapFault.h) and ends the process.
void* AllocateAligned(uint64_t size, uint64_t alignment);

}  // namespace kv
