#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

namespace kv {

class BlockPool;
class SizeClassPool;

// A table of up to 256 size-class pools: one per thread that asks for it, and
// the process's global one. A thread's own pools are used by that thread alone,
// without locks; a block another thread releases is handed back through a list
// the owner empties on its next allocation. A thread that ends with blocks
// still out leaves its table behind, orphaned, until the last block is back.
class ThreadHeap {
public:
    static constexpr uint64_t MaxPools = 256;
    static constexpr uint64_t MappedSizes = 256;  // requests of 1 to 256 bytes use the size table

    // owned: the table of one thread (false for the global table, whose pools are locked).
    explicit ThreadHeap(bool owned);
    ~ThreadHeap();
    ThreadHeap(const ThreadHeap&) = delete;
    ThreadHeap& operator=(const ThreadHeap&) = delete;

    // Sets up the next slot and returns its index; a 257th pool is fatal.
    // A block size below 256 takes over the smaller sizes from larger pools.
    uint64_t AddPool(uint64_t blockSize, uint64_t count, uint64_t alignment, uint32_t flags);

    uint64_t PoolCount() const { return poolCount; }
    SizeClassPool* const* Pools() const { return pools; }
    // The pool the size table names for size (1 to 256).
    uint64_t MappedPool(uint64_t size) const { return sizeTable[size - 1]; }
    // The pool that serves size bytes with the alignment, or null.
    SizeClassPool* Choose(uint64_t size, uint64_t alignment) const;
    // The smallest fitting pool's index plus 1, or 0.
    uint64_t FindSizeClass(uint64_t size, uint64_t alignment) const;
    // The pool whose storage holds address, or null. No lock: ranges are fixed.
    SizeClassPool* FindByRange(const void* address) const;

    // Another thread releases a block of pool, one of this table's.
    void TakeBack(void* address, BlockPool& pool);
    // The owner releases what other threads handed back.
    void ReleaseReturned() {
        if (returned.load(std::memory_order_relaxed))
            ReleaseReturnedNow();
    }
    // The owner thread ends: the table goes now, or once its last block is back.
    void End();

private:
    struct Returned {
        void* address;
        BlockPool* pool;
        Returned* next;
    };

    void ReleaseReturnedNow();
    void MapSmallSizes(uint64_t index);
    // Destroys the pools with no block out; true when no pool is left.
    bool DestroyIdlePools();

    const bool owned;
    uint64_t poolCount = 0;
    uint8_t sizeTable[MappedSizes] = {};
    SizeClassPool* pools[MaxPools] = {};
    std::mutex stateMutex;  // guards ended, and the pools once ended
    bool ended = false;
    std::atomic<Returned*> returned{nullptr};
};

}  // namespace kv
