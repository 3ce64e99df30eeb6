#pragma once
#include "libs/heap/BlockPool.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

namespace kv {

// The TaskPool's own locked pool of 1024 blocks of 256 bytes, for the shared
// states of the futures it hands out. A future may outlive the TaskPool, so
// the block pool lives as long as its last reference: the TaskPool's and one
// for every allocator that a shared state carries.
class TaskBlockPool {
public:
    static constexpr uint64_t BlockCount = 1024;
    static constexpr uint64_t BlockSize = 256;

    // Made with one reference, the caller's.
    static TaskBlockPool* Create();
    void AddReference() { references.fetch_add(1, std::memory_order_relaxed); }
    // The last release destroys the pool.
    void Release();

    void* Alloc(size_t size);
    void Free(void* block, size_t size);
    const BlockPool& Blocks() const { return pool; }

private:
    TaskBlockPool() = default;
    ~TaskBlockPool() = default;

    BlockPool pool{BlockCount, BlockSize, BlockPool::PoolLocked, 16};
    std::atomic<uint32_t> references{1};
};

// A standard allocator over a TaskBlockPool; each copy holds a reference.
template <class T>
class TaskBlockAllocator {
public:
    using value_type = T;

    explicit TaskBlockAllocator(TaskBlockPool* pool) noexcept : pool(pool) { pool->AddReference(); }
    TaskBlockAllocator(const TaskBlockAllocator& other) noexcept : TaskBlockAllocator(other.pool) {}
    template <class U>
    TaskBlockAllocator(const TaskBlockAllocator<U>& other) noexcept : TaskBlockAllocator(other.pool) {}
    TaskBlockAllocator& operator=(const TaskBlockAllocator&) = delete;
    ~TaskBlockAllocator() { pool->Release(); }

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
