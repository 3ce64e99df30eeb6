#include "FreshThread.h"

#include "libs/heap/PoolAllocator.h"
#include "libs/heap/PoolRegistry.h"
#include "libs/heap/PooledHeap.h"
#include "libs/heap/SizeClassPool.h"
#include "libs/threads/TaskPool.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace kv {

namespace {

// Blocks handed from one thread to another.
class Mailbox {
public:
    void Put(void* block) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            blocks.push_back(block);
        }
        changed.notify_one();
    }
    void Close() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            closed = true;
        }
        changed.notify_one();
    }
    // Null once closed and empty.
    void* Take() {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return closed || !blocks.empty(); });
        if (blocks.empty())
            return nullptr;
        void* block = blocks.front();
        blocks.pop_front();
        return block;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<void*> blocks;
    bool closed = false;
};

}  // namespace

TEST(PooledHeapThreadsTest, ABlockReleasedOnAnotherThreadGoesBackToItsOwner) {
    OnFreshThread([] {
        InitThreadHeap(4);
        const SizeClassPool* pool = ThreadPool(0);
        void* block = PoolAlloc(64, 0, 0).pointer;
        OnFreshThread([block] { PoolFree(block); });
        EXPECT_EQ(pool->UsedBlocks(), 1u) << "the owner takes it back on its next allocation";
        void* again = PoolAlloc(64, 0, 0).pointer;
        EXPECT_EQ(again, block);
        EXPECT_EQ(pool->UsedBlocks(), 1u);
        PoolFree(again);
        EXPECT_TRUE(pool->Idle());
    });
}

TEST(PooledHeapThreadsTest, AThreadThatEndsWithBlocksOutLeavesItsPoolsUntilTheyComeBack) {
    void* stored = nullptr;
    void* overflow = nullptr;
    OnFreshThread([&] {
        InitThreadHeap(1);
        stored = PoolAlloc(32, 0, 0).pointer;
        overflow = PoolAlloc(32, 0, 0).pointer;
    });
    PoolRegistry& registry = PoolRegistry::Instance();
    BlockPool* orphan = registry.FindRange(stored);
    ASSERT_NE(orphan, nullptr);
    EXPECT_EQ(registry.FindOverflow(overflow), orphan);
    std::memset(stored, 7, 32);  // still the caller's to use

    PoolFree(stored);
    EXPECT_EQ(registry.FindRange(stored), orphan) << "kept while the overflow block is out";
    OnFreshThread([&] { PoolFree(overflow); });
    EXPECT_EQ(registry.FindRange(stored), nullptr);
    EXPECT_EQ(registry.FindOverflow(overflow), nullptr);
}

TEST(PooledHeapThreadsTest, ThreadsReleaseEachOthersBlocksWhileTheyComeAndGo) {
    constexpr int kThreads = 4;
    constexpr int kBlocksEach = 3000;
    std::vector<Mailbox> mailboxes(kThreads);
    std::vector<std::thread> producers, consumers;
    for (int t = 0; t < kThreads; ++t) {
        // Each producer has a worker's pools and ends as soon as it has sent its
        // blocks, often before they are all released.
        producers.emplace_back([t, &mailboxes] {
            TaskPool::SetUpWorkerHeap();
            std::mt19937 random(static_cast<uint32_t>(t));
            for (int i = 0; i < kBlocksEach; ++i) {
                const uint64_t size = 1 + random() % 300;
                auto* block = static_cast<uint8_t*>(PoolAlloc(size, 0, 0).pointer);
                std::memset(block, t, size);
                // Every fourth block stays home and is released here at once.
                if (i % 4 == 0)
                    PoolFree(block);
                else
                    mailboxes[(t + 1) % kThreads].Put(block);
            }
        });
        // Consumers have pools of their own too, and allocate while they release.
        consumers.emplace_back([t, &mailboxes] {
            InitThreadHeap(8);
            while (void* block = mailboxes[t].Take()) {
                void* mine = PoolAlloc(48, 0, 0).pointer;
                PoolFree(block);
                PoolFree(mine);
            }
        });
    }
    for (std::thread& producer : producers)
        producer.join();
    for (Mailbox& mailbox : mailboxes)
        mailbox.Close();
    for (std::thread& consumer : consumers)
        consumer.join();
}

TEST(PooledHeapThreadsTest, APoolStringMayEndOnAnotherThread) {
    PoolString text;
    OnFreshThread([&] {
        TaskPool::SetUpWorkerHeap();
        text.assign(100, 'x');
    });
    const void* first = text.data();
    ASSERT_NE(PoolRegistry::Instance().FindRange(first), nullptr) << "from the ended thread's pools";
    text.append(200, 'y');  // grows here; the old buffer goes back to its pool
    EXPECT_EQ(PoolRegistry::Instance().FindRange(first), nullptr) << "the last block back frees the pools";
    EXPECT_EQ(std::string_view(text), std::string(100, 'x') + std::string(200, 'y'));
}

}  // namespace kv
