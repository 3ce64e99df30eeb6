#pragma once
#include "libs/heap/PoolBlock.h"

#include <cstdint>

namespace kv {

class SizeClassPool;

// The pooled small-block heap: per-thread tables of size-class pools and the
// global table, over the allocation context. Blocks from PoolAlloc go back
// through PoolFree, from any thread.

constexpr uint32_t PoolGlobal = 4;  // PoolAlloc flag: the global pools, not the thread's

// A block and the pool that served it (null when the allocation context did).
struct PoolAllocation : PoolBlock {
    SizeClassPool* pool = nullptr;
};

// Gives the calling thread its first pool: count blocks of 256 bytes. A second
// call on one thread is fatal.
void InitThreadHeap(uint64_t count);
// Adds a size class to the calling thread's table; returns its index. Before
// InitThreadHeap on the thread it is fatal.
uint64_t AddThreadSizeClass(uint64_t blockSize, uint64_t count, uint64_t alignment);
// The index plus 1 of the smallest pool that fits size with alignment, in the
// calling thread's table or the global one; 0 when none does.
uint64_t FindSizeClass(uint64_t size, uint64_t alignment, bool global);
// A block of at least size bytes (0 counts as 1) with the alignment (0: the
// serving pool's own, at least 16 from the allocation context). Never null: an
// allocation that cannot be served is fatal.
PoolAllocation PoolAlloc(uint64_t size, uint64_t alignment, uint32_t flags);
// The pool among the first count that owns address: by storage range first,
// then by its overflow blocks; null when none does.
SizeClassPool* FindOwningPool(SizeClassPool* const* pools, uint64_t count, const void* address);
// Releases a block from PoolAlloc on any thread; null is ignored.
void PoolFree(void* address);

// The calling thread's pools (0 before InitThreadHeap and after the thread's end).
uint64_t ThreadPoolCount();
SizeClassPool* ThreadPool(uint64_t index);
// The global table's pools, made on its first use.
uint64_t GlobalPoolCount();

}  // namespace kv
