#pragma once
#include "libs/heap/AddressMap.h"

#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace kv {

class BlockPool;
class ThreadHeap;

// What the process knows of every live pool: the address range of its storage
// and the overflow blocks it has handed out. A release that the calling
// thread's pools do not recognise is looked up here, so a block always goes
// back to the pool that gave it, whichever thread releases it.
class PoolRegistry {
public:
    static PoolRegistry& Instance();

    void AddRange(BlockPool& pool);
    void RemoveRange(const BlockPool& pool);
    // The pool whose storage holds address, or null.
    BlockPool* FindRange(const void* address) const;

    void AddOverflow(const void* address, BlockPool& pool);
    // The pool whose overflow block address is, or null.
    BlockPool* FindOverflow(const void* address) const;
    struct OverflowOwner {
        BlockPool* pool;  // null when address is no overflow block
        bool taken;       // already taken out: the pool is one of heap's
    };
    // The pool of an overflow block, found and, when it is one of heap's own
    // pools, taken out under one lock (the owner's release of its overflow).
    OverflowOwner FindOverflowFor(const void* address, const ThreadHeap* heap);
    // Takes address out when pool handed it out; false otherwise.
    bool RemoveOverflow(const void* address, const BlockPool& pool);
    // Takes out every overflow block of pool, calling visit(address) for each.
    template <class Visit>
    void RemoveAllOverflow(const BlockPool& pool, Visit visit);

private:
    static constexpr size_t kShards = 64;

    struct Range {
        uintptr_t start;
        uintptr_t end;
        BlockPool* pool;
    };
    // Overflow blocks are spread over shards with a lock each, so threads that
    // overflow at the same time seldom meet on one lock.
    struct alignas(64) Shard {
        mutable std::mutex mutex;
        AddressMap blocks;
    };

    Shard& ShardOf(const void* address) const;

    mutable std::shared_mutex rangeMutex;
    std::vector<Range> ranges;  // sorted by start; ranges never overlap
    mutable Shard shards[kShards];
};

template <class Visit>
void PoolRegistry::RemoveAllOverflow(const BlockPool& pool, Visit visit) {
    for (Shard& shard : shards) {
        std::lock_guard<std::mutex> lock(shard.mutex);
        shard.blocks.EraseEach(&pool, visit);
    }
}

}  // namespace kv
