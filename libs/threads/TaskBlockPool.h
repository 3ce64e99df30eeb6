#pragma once
#include "libs/heap/BlockPool.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

namespace kv {

// The TaskPool's own locked pool of 1024 blocks of 256 bytes, for the shared
// states of the futures it hands out. A future may outlive the TaskPool, so
// the owner's release only retires the pool: it is destroyed once no block is
// out. Nothing is counted per block or per allocator copy, and the release of a
// block looks at the retired pools only while there are any (in the launcher,
// whose one TaskPool lives until the process ends, only at its end): every
// allocation and release is the block pool's own work and no more.
class TaskBlockPool {
public:
    static constexpr uint64_t BlockCount = 1024;
    static constexpr uint64_t BlockSize = 256;

    static TaskBlockPool* Create();
    // The owner is done with the pool: no block is taken from it any more, and
    // it goes with its last block (at once when none is out).
    void Release();

    // Inline: one call less on each of a submission's two blocks, there and back.
    void* Alloc(size_t size) {
        if (size > BlockSize)
            return AllocLarge(size);
        return pool.Alloc().pointer;
    }
    // Once the block is back this pool may be gone: only the count is read after.
    void Free(void* block, size_t size) {
        if (size > BlockSize)
            FreeLarge(block);
        else
            pool.Free(block);
        if (retiredCount.load(std::memory_order_seq_cst) != 0)
            DestroyIdleRetired();
    }
    const BlockPool& Blocks() const { return pool; }
    // Pools released while blocks were out that still wait for them (for tests).
    static size_t RetiredCount();

private:
    TaskBlockPool() = default;
    ~TaskBlockPool() = default;
    void* AllocLarge(size_t size);
    void FreeLarge(void* block);
    bool Idle() const;
    static void DestroyIdleRetired();

    // How many pools are retired: read on every release of a block, so the
    // common case (none) costs one load.
    static inline std::atomic<size_t> retiredCount{0};

    BlockPool pool{BlockCount, BlockSize, BlockPool::PoolLocked, 16};
    // Blocks larger than a pool block, from the allocation context (no standard
    // library asks for one); they keep the pool too.
    std::atomic<uint64_t> largeBlocksOut{0};
};

// A standard allocator over a TaskBlockPool; copies are plain pointers (the
// standard library copies an allocator several times per shared state). It may
// be used while the pool's owner has not released it, or to give back a block.
template <class T>
class TaskBlockAllocator {
public:
    using value_type = T;

    explicit TaskBlockAllocator(TaskBlockPool* pool) noexcept : pool(pool) {}
    template <class U>
    TaskBlockAllocator(const TaskBlockAllocator<U>& other) noexcept : pool(other.pool) {}

    T* allocate(size_t n) {
        if (n > ~size_t{0} / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(pool->Alloc(n * sizeof(T)));
    }
    void deallocate(T* block, size_t n) noexcept { pool->Free(block, n * sizeof(T)); }

    template <class U>
    bool operator==(const TaskBlockAllocator<U>& other) const noexcept {
        return pool == other.pool;
    }

private:
    template <class U>
    friend class TaskBlockAllocator;
    TaskBlockPool* pool;
};

}  // namespace kv
