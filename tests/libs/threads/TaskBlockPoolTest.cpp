#include "libs/threads/TaskBlockPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

namespace kv {

namespace {

struct Taken {
    char* block;
    size_t size;
};

Taken Take(TaskBlockPool* pool, size_t size) {
    char* block = TaskBlockAllocator<char>(pool).allocate(size);
    std::memset(block, 0x5A, size);
    return {block, size};
}

void GiveBack(TaskBlockPool* pool, Taken taken) {
    TaskBlockAllocator<char>(pool).deallocate(taken.block, taken.size);
}

TEST(TaskBlockPoolTest, AReleasedPoolWithoutBlocksGoesAtOnce) {
    TaskBlockPool* pool = TaskBlockPool::Create();
    GiveBack(pool, Take(pool, 100));
    pool->Release();
    EXPECT_EQ(TaskBlockPool::RetiredCount(), 0u);
}

// Pool blocks and blocks larger than a pool block (from the allocation context)
// both keep a released pool until the last of them comes back.
TEST(TaskBlockPoolTest, AReleasedPoolStaysUntilItsLastBlock) {
    for (size_t largeSize : {size_t{0}, TaskBlockPool::BlockSize + 1}) {
        TaskBlockPool* pool = TaskBlockPool::Create();
        std::vector<Taken> out = {Take(pool, 64), Take(pool, TaskBlockPool::BlockSize)};
        if (largeSize)
            out.push_back(Take(pool, largeSize));
        pool->Release();
        for (const Taken& taken : out) {
            EXPECT_EQ(TaskBlockPool::RetiredCount(), 1u) << "large block of " << largeSize;
            // Still the block's own memory: the sanitizer build checks it.
            EXPECT_EQ(taken.block[taken.size - 1], 0x5A);
            GiveBack(pool, taken);
        }
        EXPECT_EQ(TaskBlockPool::RetiredCount(), 0u) << "large block of " << largeSize;
    }
}

// Shared states released on many threads at once, after their pool's owner
// let go: the pool goes exactly once, with the last of them.
TEST(TaskBlockPoolTest, StatesReleasedOnManyThreadsAfterTheOwnerLetGo) {
    constexpr int kThreads = 8;
    constexpr int kPerThread = 100;
    TaskBlockPool* pool = TaskBlockPool::Create();
    std::vector<std::vector<std::future<void>>> futures(kThreads);
    for (auto& list : futures) {
        for (int i = 0; i < kPerThread; ++i) {
            std::promise<void> promise(std::allocator_arg, TaskBlockAllocator<char>(pool));
            list.push_back(promise.get_future());
            promise.set_value();
        }
    }
    pool->Release();
    EXPECT_EQ(TaskBlockPool::RetiredCount(), 1u);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (auto& list : futures) {
        threads.emplace_back([&go, &list] {
            while (!go)
                std::this_thread::yield();
            for (auto& future : list)
                future.get();
            list.clear();
        });
    }
    go = true;
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(TaskBlockPool::RetiredCount(), 0u);
}

}  // namespace

}  // namespace kv
