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
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace kv {

namespace {

// A block handed from one thread to another, with what was written into it.
struct Letter {
    uint8_t* block = nullptr;
    uint64_t size = 0;
    uint32_t seed = 0;
};

// Fills a block with a pattern that tells blocks apart, so a block given out
// twice at once, or written after its release, shows on the thread reading it.
uint8_t PatternByte(uint32_t seed, uint64_t at) {
    return static_cast<uint8_t>(seed * 131u + at * 7u + 1u);
}
void WritePattern(const Letter& letter) {
    for (uint64_t at = 0; at < letter.size; ++at)
        letter.block[at] = PatternByte(letter.seed, at);
}
bool PatternIntact(const Letter& letter) {
    for (uint64_t at = 0; at < letter.size; ++at)
        if (letter.block[at] != PatternByte(letter.seed, at))
            return false;
    return true;
}

// Blocks handed from one thread to another.
class Mailbox {
public:
    void Put(const Letter& letter) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            letters.push_back(letter);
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
    // Empty once closed and empty.
    std::optional<Letter> Take() {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return closed || !letters.empty(); });
        if (letters.empty())
            return std::nullopt;
        const Letter letter = letters.front();
        letters.pop_front();
        return letter;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Letter> letters;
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
    constexpr int kSentEach = kBlocksEach - kBlocksEach / 4;
    std::vector<Mailbox> mailboxes(kThreads);
    std::vector<std::thread> producers, consumers;
    // Per consumer: blocks received, and blocks (received or its own) whose
    // pattern had changed before the release.
    std::vector<int> received(kThreads, 0), damaged(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        // Each producer has a worker's pools and ends as soon as it has sent its
        // blocks, often before they are all released.
        producers.emplace_back([t, &mailboxes] {
            TaskPool::SetUpWorkerHeap();
            std::mt19937 random(static_cast<uint32_t>(t));
            for (int i = 0; i < kBlocksEach; ++i) {
                const uint64_t size = 1 + random() % 300;
                const Letter letter{static_cast<uint8_t*>(PoolAlloc(size, 0, 0).pointer), size,
                                    static_cast<uint32_t>(t * kBlocksEach + i)};
                WritePattern(letter);
                // Every fourth block stays home and is released here at once.
                if (i % 4 == 0)
                    PoolFree(letter.block);
                else
                    mailboxes[(t + 1) % kThreads].Put(letter);
            }
        });
        // Consumers have pools of their own too, and allocate while they release.
        consumers.emplace_back([t, &mailboxes, &received, &damaged] {
            InitThreadHeap(8);
            while (const std::optional<Letter> letter = mailboxes[t].Take()) {
                const Letter mine{static_cast<uint8_t*>(PoolAlloc(48, 0, 0).pointer), 48,
                                  static_cast<uint32_t>(kThreads * kBlocksEach + t)};
                WritePattern(mine);
                ++received[t];
                if (!PatternIntact(*letter))
                    ++damaged[t];
                PoolFree(letter->block);
                if (!PatternIntact(mine))
                    ++damaged[t];
                PoolFree(mine.block);
            }
        });
    }
    for (std::thread& producer : producers)
        producer.join();
    for (Mailbox& mailbox : mailboxes)
        mailbox.Close();
    for (std::thread& consumer : consumers)
        consumer.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(received[t], kSentEach) << "consumer " << t;
        EXPECT_EQ(damaged[t], 0) << "consumer " << t;
    }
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
