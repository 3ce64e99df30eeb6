#pragma once
#include "libs/heap/PoolBlock.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace kv {

class ThreadHeap;

// A pool of equal blocks carved from one storage allocation, with an occupancy
// bitmap, a cache of released blocks, and an overflow path to the allocation
// context when the storage is full. Unless it is PoolLocked, only one thread
// may use it at a time.
class BlockPool {
public:
    static constexpr uint32_t PoolSizeClass = 1;             // set on size-class pools; tested nowhere
    static constexpr uint32_t PoolLocked = 4;                // has a mutex; every entry takes it
    static constexpr uint32_t PoolUnalignedOverflow = 0x10;  // overflow uses Alloc/Free despite an alignment

    BlockPool(uint64_t count, uint64_t blockSize, uint32_t flags, uint64_t alignment);
    // Gives every overflow block still out back to the allocation context.
    ~BlockPool();
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // Never fails: a full pool overflows, and an overflow the allocation
    // context cannot serve is fatal.
    PoolBlock Alloc();
    // Releases a block this pool handed out. A block released twice, an address
    // inside the storage but not at a block's start, and an address the pool
    // never handed out are fatal.
    void Free(void* address);
    // Releases an overflow block the caller has already taken out of the
    // registry (PoolRegistry::FindOverflowFor).
    void ReleaseTakenOverflow(void* address);
    // Whether address is one of the pool's overflow blocks now out.
    bool Contains(const void* address) const;

    bool InStorage(const void* address) const;
    // No block out, from the storage or the overflow.
    bool Idle() const { return usedBlocks == 0 && overflowOut == 0; }

    // Storage and overflow blocks now out; under the lock of a locked pool.
    uint64_t BlocksOut() const;

    // The counters, read without a lock.
    uint64_t UsedBlocks() const { return usedBlocks; }
    uint64_t BlockCount() const { return blockCount; }
    uint64_t BlockSize() const { return blockSize; }
    uint64_t PeakBlocks() const { return peakBlocks; }
    uint64_t OverflowCount() const { return overflowCount; }
    uint64_t OverflowOut() const { return overflowOut; }
    uint64_t Alignment() const { return alignment; }
    uint32_t Flags() const { return flags; }
    void* Storage() const { return storage; }
    void* StorageEnd() const { return static_cast<char*>(storage) + blockCount * blockSize; }

    // The per-thread table that holds the pool; null for a pool of its own.
    ThreadHeap* heap = nullptr;

private:
    PoolBlock AllocUnlocked();
    PoolBlock TakeFreeRecord();
    PoolBlock TakeFromBitmap();
    PoolBlock AllocOverflow();
    void FreeUnlocked(void* address);
    void ReleaseStorageBlock(uint64_t index);
    void ReleaseOverflowBlock(void* address);
    bool OverflowUnaligned() const;
    bool BitSet(uint64_t index) const;
    void SetBit(uint64_t index);
    void ClearBit(uint64_t index);
    PoolBlock Handed(PoolBlock block);
    uint64_t IndexOf(uint64_t offset) const;

    uint64_t usedBlocks = 0;
    uint64_t blockCount;
    uint64_t blockSize;
    uint64_t peakBlocks = 0;
    uint64_t overflowCount = 0;
    uint64_t cursor = 0;
    void* storage = nullptr;
    uint64_t bitmapWords;
    uint32_t* bitmap = nullptr;
    void* rawStorage = nullptr;
    // Released storage blocks, reused first: room for blockCount records.
    PoolBlock* freeRecords = nullptr;
    uint64_t freeRecordCount = 0;
    uint64_t overflowOut = 0;  // overflow blocks now out (kept in the registry)
    std::unique_ptr<std::mutex> mutex;
    uint32_t flags;
    uint64_t alignment;
    // log2 of blockSize when it is a power of two (most are), else -1: spares
    // the release a division.
    int blockShift;
};

}  // namespace kv
