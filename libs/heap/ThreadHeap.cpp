/*
 * Runs a table of size-class pools. AddPool creates pools and lets small ones claim entries of the
 * 256-entry size table; Choose picks a pool through that table or by scanning for the smallest
 * fit; FindByRange maps an address back to its pool. Releases from other threads are pushed onto a
 * lock-free list that the owner drains. End marks the table ended under stateMutex, drains the
 * list and destroys idle pools; after that, TakeBack frees directly under the lock, and whichever
 * call leaves no pool deletes the table.
 */
#include "libs/heap/ThreadHeap.h"

#include "libs/heap/HeapFault.h"
#include "libs/heap/SizeClassPool.h"

#include <bit>

namespace kv {

ThreadHeap::ThreadHeap(bool owned) : owned(owned) {}

// Slots emptied by DestroyIdlePools are null, which delete accepts.
ThreadHeap::~ThreadHeap() {
    for (SizeClassPool* pool : pools)
        delete pool;
}

uint64_t ThreadHeap::AddPool(uint64_t blockSize, uint64_t count, uint64_t alignment, uint32_t flags) {
    if (poolCount == MaxPools)
        EndPoolMisuse("A table of pools holds at most 256 pools", nullptr);
    if (blockSize == 0)
        EndPoolMisuse("A pool's blocks must hold at least one byte", nullptr);
    const uint64_t index = poolCount;
    pools[index] = new SizeClassPool(blockSize, count, alignment, flags);
    // Only a thread's table stamps itself on its pools; PoolFree uses this stamp to route other
    // threads' releases here through TakeBack.
    if (owned)
        pools[index]->heap = this;
    ++poolCount;
    MapSmallSizes(index);
    return index;
}

// Walks down from the new pool's size and takes every size whose pool has
// blocks at least as large; stops at the first smaller one.
void ThreadHeap::MapSmallSizes(uint64_t index) {
    const uint64_t blockSize = pools[index]->BlockSize();
    // A pool of 256 bytes or more claims no table entries. The zero-initialised table names pool 0
    // for every size.
    if (blockSize >= MappedSizes)
        return;
    // Example: with pool 0 at 256 bytes, a 64-byte pool takes entries 63 down to 0. A later
    // 128-byte pool takes entries 127 down to 64 and stops at entry 63, whose 64-byte pool is
    // smaller, so sizes 65 to 128 go to the new pool.
    for (uint64_t entry = blockSize; entry-- > 0;) {
        if (pools[sizeTable[entry]]->BlockSize() < blockSize)
            break;
        sizeTable[entry] = static_cast<uint8_t>(index);
    }
}

SizeClassPool* ThreadHeap::Choose(uint64_t size, uint64_t alignment) const {
    // The table is tried only for an alignment of 0 or a multiple of 16; an alignment of 8 goes
    // straight to the scan.
    if (size <= MappedSizes && alignment % 16 == 0) {
        SizeClassPool* pool = pools[MappedPool(size)];
        // The table's pool serves only an alignment it keeps itself.
        if (pool &&
            (alignment == 0 || (std::has_single_bit(alignment) && (pool->BlockAlignment() & (alignment - 1)) == 0)))
            return pool;
    }
    // The scan also handles sizes above 256 and every request the table turned down.
    const uint64_t found = FindSizeClass(size, alignment);
    return found ? pools[found - 1] : nullptr;
}

uint64_t ThreadHeap::FindSizeClass(uint64_t size, uint64_t alignment) const {
    uint64_t best = 0;
    for (uint64_t i = 0; i < poolCount; ++i) {
        const SizeClassPool* pool = pools[i];
        // Destroyed slots and pools whose blocks are too small are skipped.
        if (!pool || pool->BlockAlignment() == 0 || pool->BlockSize() < size)
            continue;
        // Unlike the table path, any nonzero alignment that divides the pool's kept alignment
        // passes here.
        if (alignment != 0 && pool->BlockAlignment() % alignment != 0)
            continue;
        // Only a strictly smaller block replaces the best, so on a tie the earlier pool wins.
        if (best == 0 || pool->BlockSize() < pools[best - 1]->BlockSize())
            best = i + 1;
    }
    return best;
}

// Destroyed slots are null and are skipped.
SizeClassPool* ThreadHeap::FindByRange(const void* address) const {
    for (uint64_t i = 0; i < poolCount; ++i) {
        if (pools[i] && pools[i]->InRange(address))
            return pools[i];
    }
    return nullptr;
}

void ThreadHeap::TakeBack(void* address, BlockPool& pool) {
    bool nothingLeft = false;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        // While the owner lives, the block is only queued; the owner frees it later in
        // ReleaseReturned, so its pools need no lock.
        if (!ended) {
            auto* entry = new Returned{address, &pool, returned.load(std::memory_order_relaxed)};
            // The entry is pushed at the head. A failed exchange reloads entry->next with the
            // current head and the push is retried; the release order makes the entry's fields
            // visible to the owner's acquire exchange.
            while (!returned.compare_exchange_weak(entry->next, entry, std::memory_order_release,
                                                   std::memory_order_relaxed)) {
            }
            return;
        }
        // The owner is gone: the table is released into under its lock.
        pool.Free(address);
        // A pool can only be destroyed once a release has left it idle, so the sweep runs only
        // then.
        if (pool.Idle())
            nothingLeft = DestroyIdlePools();
    }
    // The table is deleted only after the lock is released, because the mutex is a member of the
    // table.
    if (nothingLeft)
        delete this;
}

void ThreadHeap::ReleaseReturnedNow() {
    // Taking the whole list at once leaves pushers an empty head to build on. Blocks are freed
    // newest first.
    Returned* entry = returned.exchange(nullptr, std::memory_order_acquire);
    while (entry) {
        Returned* next = entry->next;
        entry->pool->Free(entry->address);
        delete entry;
        entry = next;
    }
}

bool ThreadHeap::DestroyIdlePools() {
    bool nothingLeft = true;
    for (uint64_t i = 0; i < poolCount; ++i) {
        // A pool with blocks still out stays, keeping the table alive until those blocks come back
        // through TakeBack.
        if (pools[i] && pools[i]->Idle()) {
            delete pools[i];
            pools[i] = nullptr;
        }
        nothingLeft = nothingLeft && pools[i] == nullptr;
    }
    return nothingLeft;
}

void ThreadHeap::End() {
    bool nothingLeft;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        // ended is set before the drain, under the lock TakeBack also takes. Every queued block is
        // therefore drained here, and any later release frees directly.
        ended = true;
        ReleaseReturnedNow();
        nothingLeft = DestroyIdlePools();
    }
    // If a pool still has blocks out, the TakeBack that empties the last pool deletes the table
    // instead.
    if (nothingLeft)
        delete this;
}

}  // namespace kv
