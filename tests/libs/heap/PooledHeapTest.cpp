/*
 * Exercises the block pools and the thread-level pooled heap built on them. A BlockPool hands out
 * blocks from its own storage and then overflow blocks from the allocator on top of the context.
 * PoolAlloc routes each request to a thread's size class or past the pools, and PoolFree finds the
 * owning pool, including for overflow blocks and for blocks released on another thread. A
 * RecordingAllocator pushed by a RecordingScope captures what reaches the context, which lets
 * tests assert which requests bypass the pools. Set-up tests run inside OnFreshThread, where a
 * thread starts with no pools (ThreadPoolCount is 0, as one test checks), and death tests check
 * that misuse ends the process with a named message.
 */
#include "FreshThread.h"
#include "RecordingAllocator.h"

#include "libs/heap/BlockPool.h"
#include "libs/heap/PoolPoison.h"
#include "libs/heap/PooledHeap.h"
#include "libs/heap/SizeClassPool.h"
#include "libs/threads/TaskPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <thread>
#include <vector>

namespace kv {

namespace {

// The calls of the recording that carried blocks of size bytes.
int CallsOfSize(const RecordingAllocator& recorder, RecordingAllocator::Kind kind, uint64_t size) {
    // Scans only the first count entries, and the recorder keeps at most kMostCalls of them. A
    // size of 0 acts as a wildcard, which callers need for Free and FreeAligned because those
    // calls are recorded with size 0.
    return static_cast<int>(std::count_if(recorder.calls, recorder.calls + recorder.count, [&](const auto& call) {
        return call.kind == kind && (size == 0 || call.size == size);
    }));
}

bool AlignedTo(const void* block, uint64_t alignment) {
    // The alignment must not be zero, since it is used as a modulus; callers with an optional
    // alignment pass max(alignment, 1).
    return reinterpret_cast<uintptr_t>(block) % alignment == 0;
}

}  // namespace

TEST(BlockPoolTest, APoolWithoutBlocksHandsOutOnlyOverflowBlocksAndGivesThemBack) {
    RecordingAllocator recorder;
    // Zero storage blocks of 256 bytes aligned to 16, so every Alloc is an overflow block taken
    // from the context.
    BlockPool pool(0, 256, BlockPool::PoolSizeClass, 16);
    PoolBlock first, second;
    {
        RecordingScope scope(recorder);
        first = pool.Alloc();
        second = pool.Alloc();
        // A live overflow block counts as contained; once released it no longer does (checked
        // after the scope ends).
        EXPECT_TRUE(pool.Contains(first.pointer));
        EXPECT_TRUE(pool.Contains(second.pointer));
        pool.Free(first.pointer);
        pool.Free(second.pointer);
    }
    EXPECT_EQ(first.kind, PoolBlockKind::Overflow);
    // Overflow indexes go on from the storage count; with no storage the first two are 0 and 1.
    EXPECT_EQ(first.index, 0u);
    EXPECT_EQ(second.index, 1u);
    EXPECT_TRUE(AlignedTo(first.pointer, 16));
    EXPECT_FALSE(pool.Contains(first.pointer));
    // Both overflows reached the context as AllocAligned of exactly the block size, because the
    // RecordingScope was active while they were made.
    EXPECT_EQ(CallsOfSize(recorder, RecordingAllocator::Kind::AllocAligned, 256), 2);
    const auto released = [&](void* block) {
        return std::count_if(recorder.calls, recorder.calls + recorder.count, [&](const auto& call) {
            return call.kind == RecordingAllocator::Kind::FreeAligned && call.block == block;
        });
    };
    EXPECT_EQ(released(first.pointer), 1);
    EXPECT_EQ(released(second.pointer), 1);
    // OverflowCount and PeakBlocks keep their totals after every block is back: 2 overflows handed
    // out, and 2 live at the peak.
    EXPECT_EQ(pool.OverflowCount(), 2u);
    EXPECT_EQ(pool.PeakBlocks(), 2u);
    EXPECT_TRUE(pool.Idle());
}

TEST(BlockPoolTest, UnalignedOverflowUsesThePlainPair) {
    RecordingAllocator recorder;
    // PoolUnalignedOverflow makes the overflow go through the context's plain Alloc and Free
    // instead of the aligned pair, even though an alignment of 64 is given.
    BlockPool pool(0, 48, BlockPool::PoolUnalignedOverflow, 64);
    {
        RecordingScope scope(recorder);
        pool.Free(pool.Alloc().pointer);
    }
    EXPECT_EQ(CallsOfSize(recorder, RecordingAllocator::Kind::Alloc, 48), 1);
    // A Free is recorded with size 0, so the wildcard size is the only way to count it.
    EXPECT_EQ(CallsOfSize(recorder, RecordingAllocator::Kind::Free, 0), 1);
}

TEST(BlockPoolTest, TheThirtyThirdBlockComesFromThePartialWordAndTheNextOverflows) {
    // 33 storage blocks of 64 bytes aligned to 64; 34 requests take all of them and then one
    // overflow.
    BlockPool pool(33, 64, 0, 64);
    std::vector<PoolBlock> blocks;
    for (int i = 0; i < 34; ++i)
        blocks.push_back(pool.Alloc());
    for (uint64_t i = 0; i < 33; ++i) {
        EXPECT_EQ(blocks[i].kind, PoolBlockKind::Storage) << i;
        EXPECT_EQ(blocks[i].index, i);
        // Storage blocks are contiguous: block i starts at Storage() + i * 64, so index 32 is at
        // byte 2048.
        EXPECT_EQ(blocks[i].pointer, static_cast<char*>(pool.Storage()) + i * 64);
    }
    EXPECT_TRUE(AlignedTo(pool.Storage(), 64));
    EXPECT_EQ(blocks[33].kind, PoolBlockKind::Overflow);
    EXPECT_EQ(blocks[33].index, 33u);
    // The peak counts storage and overflow blocks together: 33 + 1 = 34.
    EXPECT_EQ(pool.PeakBlocks(), 34u);
    for (const PoolBlock& block : blocks)
        pool.Free(block.pointer);
    EXPECT_TRUE(pool.Idle());
}

TEST(BlockPoolTest, ReleasedBlocksComeBackFirstWithTheLastRecordMovedForward) {
    // Flags and alignment are both 0 here; only the order in which released indexes return is
    // checked.
    BlockPool pool(16, 32, 0, 0);
    std::vector<void*> blocks;
    for (int i = 0; i < 10; ++i)
        blocks.push_back(pool.Alloc().pointer);
    for (int index : {3, 7, 9})
        pool.Free(blocks[index]);
    std::vector<uint64_t> order;
    for (int i = 0; i < 4; ++i)
        order.push_back(pool.Alloc().index);
    // After releasing 3, 7 and 9, the next three requests get 3, then 9, then 7, which is neither
    // release order nor its reverse. Only then does the never-used index 10 come out.
    EXPECT_EQ(order, (std::vector<uint64_t>{3, 9, 7, 10}));
}

TEST(BlockPoolTest, ALockedPoolServesSeveralThreads) {
    // PoolLocked lets four threads share one pool. Each thread holds at most two blocks at a time,
    // so no more than 4 * 2 = 8 blocks are ever live, which bounds PeakBlocks.
    BlockPool pool(64, 32, BlockPool::PoolLocked, 16);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&pool] {
            for (int i = 0; i < 2000; ++i) {
                void* a = pool.Alloc().pointer;
                void* b = pool.Alloc().pointer;
                // Writes the whole block so that any overlap between blocks handed to different
                // threads touches shared memory.
                std::memset(a, 1, 32);
                pool.Free(b);
                pool.Free(a);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_TRUE(pool.Idle());
    EXPECT_LE(pool.PeakBlocks(), 8u);
}

// Random allocations and releases against the set of live blocks.
class BlockPoolModelTest : public testing::TestWithParam<uint64_t> {};

TEST_P(BlockPoolModelTest, RandomTrafficKeepsEveryBlockDistinctAndTheCountsRight) {
    const uint64_t count = GetParam();
    constexpr uint64_t kBlockSize = 48;
    BlockPool pool(count, kBlockSize, 0, 16);
    // The seed is derived from the parameter, so each count gets its own reproducible sequence;
    // for example, 32 gives 32 * 7919 + 1 = 253409.
    std::mt19937 random(static_cast<uint32_t>(count * 7919 + 1));
    std::map<void*, uint8_t> live;  // block -> the byte it was filled with
    uint64_t overflows = 0, peak = 0, storageLive = 0;
    for (int step = 0; step < 4000; ++step) {
        // An empty live set forces an allocation. Otherwise 55 in 100 steps allocate, so the live
        // set drifts upward and small pools keep reaching overflow.
        const bool allocate = live.empty() || random() % 100 < 55;
        if (allocate) {
            const PoolBlock block = pool.Alloc();
            ASSERT_FALSE(live.count(block.pointer)) << "handed out twice at step " << step;
            ASSERT_TRUE(AlignedTo(block.pointer, 16));
            if (block.kind == PoolBlockKind::Storage) {
                ASSERT_TRUE(pool.InStorage(block.pointer));
                ASSERT_EQ(block.pointer, static_cast<char*>(pool.Storage()) + block.index * kBlockSize);
                ++storageLive;
            } else {
                ASSERT_EQ(block.kind, PoolBlockKind::Overflow);
                ASSERT_FALSE(pool.InStorage(block.pointer));
                ASSERT_TRUE(pool.Contains(block.pointer));
                // An overflow is only acceptable once every storage block is out; with count 0
                // that holds from the first request.
                ASSERT_EQ(storageLive, count) << "overflow only when the storage is full";
                ++overflows;
            }
            // Each block gets its own fill byte, checked in full before release, so two live
            // blocks sharing memory show up as a changed byte.
            const auto fill = static_cast<uint8_t>(random());
            std::memset(block.pointer, fill, kBlockSize);
            live[block.pointer] = fill;
        } else {
            auto victim = live.begin();
            std::advance(victim, random() % live.size());
            const auto* bytes = static_cast<const uint8_t*>(victim->first);
            ASSERT_TRUE(std::all_of(bytes, bytes + kBlockSize, [&](uint8_t b) { return b == victim->second; }))
                << "a block was written through another";
            // The storage test must come before Free, because only storage blocks are counted in
            // storageLive.
            if (pool.InStorage(victim->first))
                --storageLive;
            pool.Free(victim->first);
            live.erase(victim);
        }
        peak = std::max<uint64_t>(peak, live.size());
        // UsedBlocks counts live storage blocks only and OverflowOut counts live overflow blocks,
        // so together they account for the whole live set.
        ASSERT_EQ(pool.UsedBlocks(), storageLive);
        ASSERT_EQ(pool.OverflowOut(), live.size() - storageLive);
    }
    EXPECT_EQ(pool.OverflowCount(), overflows);
    EXPECT_EQ(pool.PeakBlocks(), peak);
    for (auto& [block, fill] : live)
        pool.Free(block);
    EXPECT_TRUE(pool.Idle());
}

// The counts cover no storage, a single block, sizes on either side of 32, and 64.
INSTANTIATE_TEST_SUITE_P(Counts, BlockPoolModelTest, testing::Values(0, 1, 31, 32, 33, 64),
                         [](const testing::TestParamInfo<uint64_t>& info) {
                             // The parameter becomes the test name's suffix, for example Blocks33.
                             return "Blocks" + std::to_string(info.param);
                         });

// Where a worker's requests go: the block size of the serving pool, 0 for the
// allocation context.
struct Route {
    uint64_t size;
    // The requested alignment, 0 for none; the route's blockSize is what the pool serving it must
    // have.
    uint64_t alignment;
    uint64_t blockSize;
};

TEST(PooledHeapTest, AWorkersRequestsGoToTheirSizeClasses) {
    // A size of 0 gets the 4-byte class. An alignment of 16 or more moves a small request to a
    // class whose blocks satisfy it, and anything the pools cannot serve goes to the context.
    const Route routes[] = {
        {40, 0, 48},    // the 48-byte class
        {200, 0, 256},  // pool 0
        {0, 0, 4},      // served as 1 byte
        {3, 16, 16},    // blocks of 4 and 8 bytes side by side are not 16-aligned
        {8, 8, 8},      // an alignment of 8 bypasses the table
        {33, 8, 48},    //
        {17, 32, 32},   // 32 and 64 only from a pool that keeps them
        {17, 64, 64},   //
        {129, 64, 0},   // pool 0 keeps only 16
        {257, 0, 0},    // beyond every pool
        {300, 16, 0},   //
    };
    OnFreshThread([&] {
        // Sets up the worker's nine size classes: 4, 8, 16, 32, 48, 64, 96, 128 and 256 bytes, as
        // the next test checks.
        TaskPool::SetUpWorkerHeap();
        ASSERT_EQ(ThreadPoolCount(), 9u);
        for (const Route& route : routes) {
            RecordingAllocator recorder;
            PoolAllocation allocation;
            {
                RecordingScope scope(recorder);
                // The third argument is the flags; 0 asks for the thread's own pools.
                allocation = PoolAlloc(route.size, route.alignment, 0);
                PoolFree(allocation.pointer);
            }
            SCOPED_TRACE(testing::Message() << "size " << route.size << " alignment " << route.alignment);
            // The alignment 0 routes are checked against 1, which every pointer meets.
            EXPECT_TRUE(AlignedTo(allocation.pointer, std::max<uint64_t>(route.alignment, 1)));
            if (route.blockSize == 0) {
                EXPECT_EQ(allocation.pool, nullptr);
                ASSERT_EQ(recorder.count, 2);
                EXPECT_EQ(recorder.calls[0].kind, RecordingAllocator::Kind::AllocAligned);
                EXPECT_EQ(recorder.calls[0].size, route.size);
                // A request past the pools reaches AllocAligned with at least 16-byte alignment:
                // {257, 0} asks for 16, while {129, 64} keeps 64.
                EXPECT_EQ(recorder.calls[0].alignment, std::max<uint64_t>(route.alignment, 16));
                EXPECT_EQ(recorder.calls[1].kind, RecordingAllocator::Kind::FreeAligned);
                EXPECT_EQ(recorder.calls[1].block, allocation.pointer);
            } else {
                ASSERT_NE(allocation.pool, nullptr);
                EXPECT_EQ(allocation.pool->BlockSize(), route.blockSize);
                EXPECT_EQ(allocation.kind, PoolBlockKind::Storage);
                // A storage block is served without any call to the context.
                EXPECT_EQ(recorder.count, 0) << "a pool's block reaches no allocator";
            }
        }
    });
}

TEST(PooledHeapTest, AWorkersSizeMapCoversOneTo256Bytes) {
    OnFreshThread([] {
        TaskPool::SetUpWorkerHeap();
        const std::pair<uint64_t, uint64_t> classes[] = {{4, 4},   {8, 8},   {16, 16},   {32, 32},  {48, 48},
                                                         {64, 64}, {96, 96}, {128, 128}, {256, 256}};
        uint64_t size = 1;
        for (const auto& [upTo, blockSize] : classes) {
            // size carries on from one class to the next, so each of 1..256 is tried exactly once
            // and must map to the smallest class at or above it; for example, 33..48 map to 48.
            for (; size <= upTo; ++size) {
                // FindSizeClass answers a 1-based pool number, with 0 meaning none, hence the - 1
                // before ThreadPool.
                const SizeClassPool* pool = ThreadPool(FindSizeClass(size, 0, false) - 1);
                ASSERT_EQ(pool->BlockSize(), blockSize) << size;
                const PoolAllocation allocation = PoolAlloc(size, 0, 0);
                ASSERT_EQ(allocation.pool, pool) << size;
                PoolFree(allocation.pointer);
            }
        }
    });
}

// Each size class takes its count of blocks from its storage; the next one is
// an overflow block of the class's size and alignment from the allocation context.
TEST(PooledHeapTest, AWorkersClassesOverflowWithTheirSizeAndAlignment) {
    OnFreshThread([] {
        TaskPool::SetUpWorkerHeap();
        // For each class, BlockCount + 1 requests exhaust its storage and force exactly one
        // overflow.
        for (uint64_t index = 0; index < ThreadPoolCount(); ++index) {
            SizeClassPool& pool = *ThreadPool(index);
            SCOPED_TRACE(testing::Message() << "block size " << pool.BlockSize());
            std::vector<void*> blocks;
            blocks.reserve(pool.BlockCount() + 1);  // the test's own storage stays out of the recording
            RecordingAllocator recorder;
            {
                RecordingScope scope(recorder);
                for (uint64_t i = 0; i <= pool.BlockCount(); ++i)
                    blocks.push_back(pool.Alloc().pointer);
                for (void* block : blocks)
                    PoolFree(block);
            }
            // The only AllocAligned of the block size is the overflow. The storage blocks reach no
            // allocator, and the vector was reserved outside the scope.
            EXPECT_EQ(CallsOfSize(recorder, RecordingAllocator::Kind::AllocAligned, pool.BlockSize()), 1);
            const auto overflow = std::find_if(recorder.calls, recorder.calls + recorder.count, [&](const auto& call) {
                return call.size == pool.BlockSize() && call.kind == RecordingAllocator::Kind::AllocAligned;
            });
            ASSERT_NE(overflow, recorder.calls + recorder.count);
            // The overflow keeps the class's alignment, not a default one.
            EXPECT_EQ(overflow->alignment, pool.Alignment());
            EXPECT_EQ(overflow->block, blocks.back());
            EXPECT_EQ(std::count_if(recorder.calls, recorder.calls + recorder.count,
                                    [&](const auto& call) {
                                        return call.kind == RecordingAllocator::Kind::FreeAligned &&
                                               call.block == blocks.back();
                                    }),
                      1);
            EXPECT_TRUE(pool.Idle());
        }
    });
}

TEST(PooledHeapTest, AThreadWithoutPoolsFallsBackBothWays) {
    OnFreshThread([] {
        EXPECT_EQ(ThreadPoolCount(), 0u);
        // With no pools, every size maps to 0, meaning no class.
        EXPECT_EQ(FindSizeClass(16, 0, false), 0u);
        RecordingAllocator recorder;
        {
            RecordingScope scope(recorder);
            PoolAllocation allocation = PoolAlloc(16, 0, 0);
            EXPECT_EQ(allocation.pool, nullptr);
            // Without pools, the request is an Overflow with no pool, taken from the context's
            // AllocAligned.
            EXPECT_EQ(allocation.kind, PoolBlockKind::Overflow);
            PoolFree(allocation.pointer);
            // Releasing null reaches no allocator: only the two calls of the block itself are
            // recorded.
            PoolFree(nullptr);
        }
        ASSERT_EQ(recorder.count, 2);
        EXPECT_EQ(recorder.calls[0].kind, RecordingAllocator::Kind::AllocAligned);
        EXPECT_EQ(recorder.calls[1].kind, RecordingAllocator::Kind::FreeAligned);
        EXPECT_EQ(recorder.calls[1].block, recorder.calls[0].block);
    });
}

TEST(PooledHeapTest, AFullPoolOverflowsAndPoolFreeGivesTheOverflowBack) {
    OnFreshThread([] {
        // With 2, pool 0 holds two storage blocks, so the third 100-byte request is its first
        // overflow.
        InitThreadHeap(2);
        std::vector<PoolAllocation> blocks;
        for (int i = 0; i < 3; ++i)
            blocks.push_back(PoolAlloc(100, 0, 0));
        EXPECT_EQ(blocks[2].kind, PoolBlockKind::Overflow);
        EXPECT_EQ(blocks[2].pool, ThreadPool(0));
        // Searched with a one-entry list of pools, the overflow block is found in pool 0.
        EXPECT_EQ(FindOwningPool(&blocks[2].pool, 1, blocks[2].pointer), ThreadPool(0));
        for (const PoolAllocation& block : blocks)
            PoolFree(block.pointer);
        EXPECT_TRUE(ThreadPool(0)->Idle());
    });
}

TEST(PooledHeapTest, TheGlobalPoolsAreLockedOverflowBlocksOf256Bytes) {
    // PoolGlobal asks for the process-wide pools instead of the thread's.
    PoolAllocation allocation = PoolAlloc(10, 0, PoolGlobal);
    EXPECT_GE(GlobalPoolCount(), 1u);
    ASSERT_NE(allocation.pool, nullptr);
    EXPECT_EQ(allocation.kind, PoolBlockKind::Overflow);
    EXPECT_EQ(allocation.pool->BlockSize(), 256u);
    // The global pool is locked, so a block released on another thread goes straight back to it.
    EXPECT_TRUE(allocation.pool->Flags() & BlockPool::PoolLocked);
    // Released from another thread, it still goes back to its pool.
    OnFreshThread([&] { PoolFree(allocation.pointer); });
    EXPECT_TRUE(allocation.pool->Idle());
}

using PooledHeapDeathTest = testing::Test;

TEST(PooledHeapDeathTest, ABadReleaseEndsTheProcess) {
    // Each message is matched as a regular expression against the dying process's output.
    const std::pair<const char*, std::function<void(BlockPool&)>> cases[] = {
        {"released twice",
         [](BlockPool& pool) {
             void* block = pool.Alloc().pointer;
             pool.Free(block);
             pool.Free(block);
         }},
        // An overflow block released twice is one the pool no longer knows.
        {"never handed out",
         [](BlockPool& pool) {
             pool.Alloc();
             pool.Alloc();
             // The pool built below has two storage blocks, so the third request is an overflow,
             // and releasing it twice hits a block the pool has already forgotten.
             void* overflow = pool.Alloc().pointer;
             pool.Free(overflow);
             pool.Free(overflow);
         }},
        {"not the start of a pool block",
         [](BlockPool& pool) { pool.Free(static_cast<char*>(pool.Alloc().pointer) + 8); }},
        {"never handed out",
         [](BlockPool& pool) {
             // A stack address lies outside both the storage and the known overflow blocks.
             int local = 0;
             pool.Free(&local);
         }},
    };
    for (const auto& [message, misuse] : cases) {
        // Each misuse runs in a child process on a fresh pool of two 32-byte blocks aligned to 16.
        EXPECT_DEATH(
            {
                BlockPool pool(2, 32, 0, 16);
                misuse(pool);
            },
            message);
    }
}

TEST(PooledHeapDeathTest, PoolFreeOfABlockTwiceEndsTheProcess) {
    // The second PoolFree of the same 64-byte block ends the process with the fatal error text,
    // whose asterisks are escaped for the regular expression.
    EXPECT_DEATH(OnFreshThread([] {
                     InitThreadHeap(4);
                     void* block = PoolAlloc(64, 0, 0).pointer;
                     PoolFree(block);
                     PoolFree(block);
                 }),
                 "\\*\\* FATAL ERROR \\*\\*A pool block was released twice");
}

TEST(PooledHeapDeathTest, TablesRefuseASecondSetUpAndA257thPool) {
    EXPECT_DEATH(OnFreshThread([] {
                     InitThreadHeap(4);
                     // A second InitThreadHeap on the same thread is refused.
                     InitThreadHeap(4);
                 }),
                 "set up twice");
    EXPECT_DEATH(OnFreshThread([] {
                     // InitThreadHeap already made one pool, so the 256 added classes would bring
                     // the total to 257.
                     InitThreadHeap(0);
                     for (int i = 0; i < 256; ++i)
                         AddThreadSizeClass(512, 0, 16);
                 }),
                 "at most 256 pools");
}

// Without the first pool the size table would send every size to the class.
TEST(PooledHeapDeathTest, ASizeClassBeforeTheThreadsPoolsEndsTheProcess) {
    EXPECT_DEATH(OnFreshThread([] {
                     AddThreadSizeClass(4, 16, 4);
                     void* block = PoolAlloc(200, 0, 0).pointer;
                     static_cast<char*>(block)[199] = 1;
                 }),
                 "\\*\\* FATAL ERROR \\*\\*A size class was added before the thread's pools were set up");
}

#ifdef KV_POOL_POISONING
// Only built with KV_POOL_POISONING: a released block is poisoned, so the write through the
// volatile pointer is reported by the address sanitizer.
TEST(PooledHeapDeathTest, AUseAfterReleaseIsCaughtBySanitizer) {
    EXPECT_DEATH(
        {
            BlockPool pool(4, 32, 0, 16);
            auto* volatile block = static_cast<char*>(pool.Alloc().pointer);
            pool.Free(block);
            block[3] = 1;
        },
        "use-after-poison");
}
#endif

}  // namespace kv
