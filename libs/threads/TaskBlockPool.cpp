#include "libs/threads/TaskBlockPool.h"

#include "libs/heap/AllocatorStack.h"

namespace kv {

TaskBlockPool* TaskBlockPool::Create() {
    return new TaskBlockPool;
}

void TaskBlockPool::Release() {
    if (references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

// A state larger than a block (no standard library makes one) comes from the
// allocation context instead.
void* TaskBlockPool::Alloc(size_t size) {
    if (size > BlockSize)
        return AllocateAligned(size, 16);
    return pool.Alloc().pointer;
}

void TaskBlockPool::Free(void* block, size_t size) {
    if (size > BlockSize)
        AllocatorStack::FreeAligned(block);
    else
        pool.Free(block);
}

}  // namespace kv
