#include "libs/heap/PooledHeap.h"

#include "libs/heap/AllocatorStack.h"
#include "libs/heap/HeapFault.h"
#include "libs/heap/PoolRegistry.h"
#include "libs/heap/SizeClassPool.h"
#include "libs/heap/ThreadHeap.h"

#include <algorithm>

namespace kv {

namespace {

constexpr uint64_t kFirstPoolBlockSize = 256;
constexpr uint64_t kLeastAlignment = 16;

// The calling thread's table: a pointer, so threads that never ask for pools
// (the UI library's, curl's) carry nothing more.
constinit thread_local ThreadHeap* current = nullptr;

// Ends the thread's table with the thread; armed by InitThreadHeap only.
struct ThreadHeapEnd {
    bool armed = false;
    ~ThreadHeapEnd() {
        if (ThreadHeap* heap = current) {
            current = nullptr;
            heap->End();
        }
    }
};
thread_local ThreadHeapEnd threadHeapEnd;

std::atomic<uint64_t> globalPoolCount{0};

// The global table: pool 0 has no storage of its own, so every block it hands
// out is a locked overflow block of 256 bytes. Never destroyed: static objects
// may release into it until the process is gone.
ThreadHeap& GlobalHeap() {
    static ThreadHeap* heap = [] {
        auto* made = new ThreadHeap(false);
        made->AddPool(kFirstPoolBlockSize, 0, kLeastAlignment, BlockPool::PoolLocked);
        globalPoolCount.fetch_add(1);
        return made;
    }();
    return *heap;
}

ThreadHeap& OwnHeap() {
    if (!current) {
        current = new ThreadHeap(true);
        threadHeapEnd.armed = true;
    }
    return *current;
}

PoolAllocation Served(PoolBlock block, SizeClassPool* pool) {
    PoolAllocation allocation;
    static_cast<PoolBlock&>(allocation) = block;
    allocation.pool = pool;
    return allocation;
}

}  // namespace

void InitThreadHeap(uint64_t count) {
    if (current)
        EndPoolMisuse("A thread's pools were set up twice", current);
    OwnHeap().AddPool(kFirstPoolBlockSize, count, kLeastAlignment, 0);
}

uint64_t AddThreadSizeClass(uint64_t blockSize, uint64_t count, uint64_t alignment) {
    // The size table starts out naming pool 0 for every size: a class in that
    // slot would serve requests larger than its blocks.
    if (!current)
        EndPoolMisuse("A size class was added before the thread's pools were set up", nullptr);
    return current->AddPool(blockSize, count, alignment, 0);
}

uint64_t FindSizeClass(uint64_t size, uint64_t alignment, bool global) {
    if (global)
        return GlobalHeap().FindSizeClass(size, alignment);
    return current ? current->FindSizeClass(size, alignment) : 0;
}

PoolAllocation PoolAlloc(uint64_t size, uint64_t alignment, uint32_t flags) {
    size = std::max<uint64_t>(size, 1);
    ThreadHeap* heap = (flags & PoolGlobal) ? &GlobalHeap() : current;
    if (heap && heap->PoolCount() != 0) {
        if (heap == current)
            heap->ReleaseReturned();
        if (SizeClassPool* pool = heap->Choose(size, alignment))
            return Served(pool->Alloc(), pool);
    }
    void* block = AllocateAligned(size, std::max(alignment, kLeastAlignment));
    return Served({PoolBlockKind::Overflow, block, 0}, nullptr);
}

SizeClassPool* FindOwningPool(SizeClassPool* const* pools, uint64_t count, const void* address) {
    for (uint64_t i = 0; i < count; ++i) {
        if (pools[i] && pools[i]->InRange(address))
            return pools[i];
    }
    // Overflow blocks are known to the registry: one lookup for all pools.
    BlockPool* owner = PoolRegistry::Instance().FindOverflow(address);
    if (!owner)
        return nullptr;
    for (uint64_t i = 0; i < count; ++i) {
        if (pools[i] == owner)
            return pools[i];
    }
    return nullptr;
}

void PoolFree(void* address) {
    if (!address)
        return;
    ThreadHeap* mine = current;
    if (mine) {
        if (SizeClassPool* pool = mine->FindByRange(address)) {
            pool->Free(address);
            return;
        }
    }
    PoolRegistry& registry = PoolRegistry::Instance();
    auto [owner, taken] = registry.FindOverflowFor(address, mine);
    if (taken) {
        owner->ReleaseTakenOverflow(address);
        return;
    }
    if (!owner)
        owner = registry.FindRange(address);
    if (!owner) {
        AllocatorStack::FreeAligned(address);
        return;
    }
    // Pools of no thread (the global ones) are locked; a thread's pool takes
    // its blocks from its own thread only.
    if (!owner->heap || owner->heap == mine)
        owner->Free(address);
    else
        owner->heap->TakeBack(address, *owner);
}

uint64_t ThreadPoolCount() {
    return current ? current->PoolCount() : 0;
}

SizeClassPool* ThreadPool(uint64_t index) {
    return index < ThreadPoolCount() ? current->Pools()[index] : nullptr;
}

uint64_t GlobalPoolCount() {
    return globalPoolCount.load();
}

}  // namespace kv
