/*
 * Keeps two address indexes that lead a release to its owning pool. The first is a vector of
 * storage ranges kept sorted by start, under one reader-writer lock, and is changed a whole pool
 * at a time. The second is an overflow map spread over 64 shards, each with its own mutex, and is
 * changed one address at a time. The registry is built once in static storage, and its destructor
 * never runs.
 */
#include "libs/heap/PoolRegistry.h"

#include "libs/heap/BlockPool.h"

#include <algorithm>
#include <new>

namespace kv {

namespace {
// A range that starts exactly at the address holds it, so the comparison is inclusive.
bool StartsBefore(uintptr_t start, uintptr_t address) {
    return start <= address;
}
}  // namespace

PoolRegistry& PoolRegistry::Instance() {
    // Never destroyed: static objects may release pooled blocks until the very end.
    alignas(PoolRegistry) static unsigned char storage[sizeof(PoolRegistry)];
    // Initialisation of a local static is thread-safe, so concurrent first calls share one
    // registry.
    static PoolRegistry* registry = new (storage) PoolRegistry;
    return *registry;
}

// Example: 0x1000 and 0x1010 land in shards 0 and 1, since 0x100 % 64 is 0 and 0x101 % 64 is 1.
// Without the shift, 16-byte-aligned addresses would fill only 4 of the 64 shards.
PoolRegistry::Shard& PoolRegistry::ShardOf(const void* address) const {
    // Blocks are 16-byte aligned at most times; the bits above pick the shard.
    return shards[(reinterpret_cast<uintptr_t>(address) >> 4) % kShards];
}

void PoolRegistry::AddRange(BlockPool& pool) {
    const Range range{reinterpret_cast<uintptr_t>(pool.Storage()), reinterpret_cast<uintptr_t>(pool.StorageEnd()),
                      &pool};
    std::unique_lock<std::shared_mutex> lock(rangeMutex);
    // The range goes in before the first range that starts at or after it, which keeps the vector
    // sorted for FindRange's binary search.
    auto at = std::lower_bound(ranges.begin(), ranges.end(), range.start,
                               [](const Range& r, uintptr_t start) { return r.start < start; });
    ranges.insert(at, range);
}

void PoolRegistry::RemoveRange(const BlockPool& pool) {
    std::unique_lock<std::shared_mutex> lock(rangeMutex);
    // Ranges are matched by pool pointer, not by address.
    std::erase_if(ranges, [&pool](const Range& r) { return r.pool == &pool; });
}

BlockPool* PoolRegistry::FindRange(const void* address) const {
    const auto value = reinterpret_cast<uintptr_t>(address);
    std::shared_lock<std::shared_mutex> lock(rangeMutex);
    // The last range that starts at or before the address.
    auto after = std::partition_point(ranges.begin(), ranges.end(),
                                      [value](const Range& r) { return StartsBefore(r.start, value); });
    // No range starts at or before the address, so the address lies below all storage.
    if (after == ranges.begin())
        return nullptr;
    const Range& range = *(after - 1);
    // The end is exclusive. An address that falls between two ranges is past the end of the lower
    // one and gets null.
    return value < range.end ? range.pool : nullptr;
}

void PoolRegistry::AddOverflow(const void* address, BlockPool& pool) {
    Shard& shard = ShardOf(address);
    std::lock_guard<std::mutex> lock(shard.mutex);
    shard.blocks.Insert(address, &pool);
}

BlockPool* PoolRegistry::FindOverflow(const void* address) const {
    Shard& shard = ShardOf(address);
    std::lock_guard<std::mutex> lock(shard.mutex);
    return shard.blocks.Find(address);
}

PoolRegistry::OverflowOwner PoolRegistry::FindOverflowFor(const void* address, const ThreadHeap* heap) {
    Shard& shard = ShardOf(address);
    std::lock_guard<std::mutex> lock(shard.mutex);
    BlockPool* pool = shard.blocks.Find(address);
    // With no calling heap, or when the block belongs to another table, the entry stays in place
    // and the caller decides where the release goes.
    if (!pool || !heap || pool->heap != heap)
        return {pool, false};
    // The erase happens under the lock of the lookup, so no other thread can take the same entry
    // out in between.
    shard.blocks.Erase(address);
    return {pool, true};
}

bool PoolRegistry::RemoveOverflow(const void* address, const BlockPool& pool) {
    Shard& shard = ShardOf(address);
    std::lock_guard<std::mutex> lock(shard.mutex);
    // A mismatch, including an address the map does not know, leaves the entry as it is.
    if (shard.blocks.Find(address) != &pool)
        return false;
    shard.blocks.Erase(address);
    return true;
}

}  // namespace kv
