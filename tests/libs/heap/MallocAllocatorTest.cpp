/*
 * Tests MallocAllocator, the default allocator: its call counters, aligned blocks, back-trace
 * capture and out-of-memory handling. OutOfMemoryTest installs a CountingHandler as the
 * process-wide out-of-memory callback for one test and clears it afterwards.
 */
#include "libs/heap/AllocatorStack.h"
#include "libs/heap/MallocAllocator.h"

#include <gtest/gtest.h>

namespace kv {

namespace {
// 1 << 62 bytes, which no allocation can obtain, so every request of this size fails.
constexpr uint64_t kImpossible = uint64_t{1} << 62;

struct CountingHandler : OutOfMemoryHandler {
    void OnOutOfMemory(uint64_t size) override {
        ++calls;
        lastSize = size;
    }
    int calls = 0;
    uint64_t lastSize = 0;
};

// Sets the process's out-of-memory callback for one test.
struct OutOfMemoryTest : testing::Test {
    void SetUp() override { MallocAllocator::OutOfMemoryCallback.store(&handler); }
    // Storing null again keeps later tests from calling a handler whose fixture has been
    // destroyed.
    void TearDown() override { MallocAllocator::OutOfMemoryCallback.store(nullptr); }
    CountingHandler handler;
};
}  // namespace

TEST(MallocAllocatorTest, IsTheOneInstanceWithBackTracesOfTwentyFour) {
    MallocAllocator& allocator = MallocAllocator::Instance();
    EXPECT_TRUE(allocator.captureBackTraces);
    EXPECT_EQ(allocator.backTraceDepth, 24u);
    EXPECT_FALSE(allocator.HasOutstandingAllocations());
}

TEST(MallocAllocatorTest, CountsEveryCall) {
    MallocAllocator& allocator = MallocAllocator::Instance();
    // The counters are process-wide and other calls may move them, so the test compares
    // differences with at-least checks.
    uint64_t allocations = MallocAllocator::allocationCount.load();
    uint64_t frees = MallocAllocator::freeCount.load();
    allocator.Free(allocator.Alloc(8, 1, 0), 0);
    allocator.FreeAligned(allocator.AllocAligned(8, 1, 32, 0), 0);
    // An alignment of 3 is refused with null.
    EXPECT_EQ(allocator.AllocAligned(8, 1, 3, 0), nullptr);
    EXPECT_GE(MallocAllocator::allocationCount.load() - allocations, 3u);
    EXPECT_GE(MallocAllocator::freeCount.load() - frees, 2u);
}

TEST(MallocAllocatorTest, AlignedBlocksHaveTheirAlignment) {
    MallocAllocator& allocator = MallocAllocator::Instance();
    for (uint64_t alignment : {1u, 2u, 8u, 16u, 64u, 4096u}) {
        void* block = allocator.AllocAligned(3, 1, alignment, 0);
        ASSERT_NE(block, nullptr) << alignment;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u) << alignment;
        allocator.FreeAligned(block, 0);
    }
}

TEST(MallocAllocatorTest, CaptureBackTraceFillsAtMostItsDepth) {
    MallocAllocator& allocator = MallocAllocator::Instance();
    // Every slot starts as 1, so slots past the depth of 24 that still hold 1 show the capture
    // wrote no further. A null buffer must also be accepted.
    void* frames[32];
    for (void*& frame : frames)
        frame = reinterpret_cast<void*>(1);
    allocator.CaptureBackTrace(frames, 0);
    EXPECT_NE(frames[0], nullptr);
    EXPECT_NE(frames[0], reinterpret_cast<void*>(1));
    for (int i = 24; i < 32; ++i)
        EXPECT_EQ(frames[i], reinterpret_cast<void*>(1)) << i;
    allocator.CaptureBackTrace(nullptr, 0);
}

TEST_F(OutOfMemoryTest, AFailedAllocationCallsTheCallbackOnceAndAnswersNull) {
    // Each failed request calls the handler once with the requested size, and then the call
    // returns null.
    EXPECT_EQ(AllocatorStack::AllocAligned(kImpossible, 16), nullptr);
    EXPECT_EQ(handler.calls, 1);
    EXPECT_EQ(handler.lastSize, kImpossible);
    EXPECT_EQ(AllocatorStack::Alloc(kImpossible + 1), nullptr);
    EXPECT_EQ(handler.calls, 2);
    EXPECT_EQ(handler.lastSize, kImpossible + 1);
}

TEST_F(OutOfMemoryTest, AllocateAlignedStillEndsTheProcessAfterTheCallback) {
    // AllocateAligned does not return null on failure. After the callback, it prints the size and
    // alignment and ends the process.
    EXPECT_DEATH((void)AllocateAligned(kImpossible, 64),
                 "\\*\\* FATAL ERROR \\*\\*Failed to allocate 4611686018427387904 bytes with alignment 64\n"
                 "libs/heap/NewCustom\\(105\\): pMem\n");
}

TEST(MallocAllocatorTest, AllocateAlignedGivesAlignedBlocks) {
    void* block = AllocateAligned(100, 256);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 256, 0u);
    AllocatorStack::FreeAligned(block);
}

}  // namespace kv
