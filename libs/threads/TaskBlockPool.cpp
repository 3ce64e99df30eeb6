#include "libs/threads/TaskBlockPool.h"

#include "libs/heap/AllocatorStack.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace kv {

namespace {

// Pools whose owner has released them while blocks were out.
struct RetiredPools {
    std::mutex mutex;
    std::vector<TaskBlockPool*> pools;
};

// Never destroyed: a future released during the process's exit may still look.
RetiredPools& Retired() {
    static RetiredPools* retired = new RetiredPools;
    return *retired;
}

}  // namespace

TaskBlockPool* TaskBlockPool::Create() {
    return new TaskBlockPool;
}

// The count goes up before this pool's blocks are looked at (under the block
// pool's lock, or for a large block in the same total order as its release).
// So a block released after that look sees the count and looks again, and a
// release the look did not see has already left the pool.
void TaskBlockPool::Release() {
    {
        RetiredPools& retired = Retired();
        std::lock_guard<std::mutex> lock(retired.mutex);
        retired.pools.push_back(this);
        retiredCount.store(retired.pools.size(), std::memory_order_seq_cst);
    }
    DestroyIdleRetired();
}

size_t TaskBlockPool::RetiredCount() {
    return retiredCount.load(std::memory_order_seq_cst);
}

bool TaskBlockPool::Idle() const {
    return pool.BlocksOut() == 0 && largeBlocksOut.load(std::memory_order_seq_cst) == 0;
}

void TaskBlockPool::DestroyIdleRetired() {
    RetiredPools& retired = Retired();
    std::lock_guard<std::mutex> lock(retired.mutex);
    const auto idle = std::partition(retired.pools.begin(), retired.pools.end(),
                                     [](const TaskBlockPool* pool) { return !pool->Idle(); });
    for (auto it = idle; it != retired.pools.end(); ++it)
        delete *it;
    retired.pools.erase(idle, retired.pools.end());
    retiredCount.store(retired.pools.size(), std::memory_order_seq_cst);
}

void* TaskBlockPool::AllocLarge(size_t size) {
    largeBlocksOut.fetch_add(1, std::memory_order_relaxed);
    return AllocateAligned(size, 16);
}

void TaskBlockPool::FreeLarge(void* block) {
    AllocatorStack::FreeAligned(block);
    largeBlocksOut.fetch_sub(1, std::memory_order_seq_cst);
}

}  // namespace kv
