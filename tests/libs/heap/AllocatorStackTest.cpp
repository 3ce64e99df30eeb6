/*
 * Tests AllocatorStack, the shared allocation context. Its bounded stacks of flags, alignments,
 * allocators and tags supply what each Alloc and Free passes to the current allocator.
 * RecordingScope puts a RecordingAllocator on top for one block, so the recorded calls show
 * exactly what reached it.
 */
#include "RecordingAllocator.h"

#include "libs/heap/AllocatorStack.h"
#include "libs/heap/MallocAllocator.h"

#include <gtest/gtest.h>

namespace kv {

TEST(AllocatorStackTest, StartsWithTheDefaults) {
    AllocatorStack& context = AllocatorStack::Instance();
    EXPECT_EQ(context.flags.Top(), 1u);
    EXPECT_EQ(context.alignments.Top(), 16u);
    EXPECT_EQ(context.allocators.Top(), &MallocAllocator::Instance());
    EXPECT_EQ(context.tags.Top(), 0u);
    // Depth zero with a non-null top shows that Top falls back to a default when nothing is
    // pushed.
    EXPECT_EQ(context.allocators.Depth(), 0u);
}

TEST(AllocatorStackTest, PlainAndAlignedCallsReachTheCurrentAllocator) {
    RecordingAllocator recorder;
    {
        RecordingScope scope(recorder);
        AllocatorStack::Free(AllocatorStack::Alloc(10));
        // Each Free goes to the same allocator as its Alloc, so the recorder sees four calls in
        // order, and the aligned request keeps its 128-byte alignment.
        AllocatorStack::FreeAligned(AllocatorStack::AllocAligned(10, 128));
    }
    ASSERT_EQ(recorder.count, 4);
    EXPECT_EQ(recorder.calls[0].kind, RecordingAllocator::Kind::Alloc);
    EXPECT_EQ(recorder.calls[1].kind, RecordingAllocator::Kind::Free);
    EXPECT_EQ(recorder.calls[2].kind, RecordingAllocator::Kind::AllocAligned);
    EXPECT_EQ(recorder.calls[2].alignment, 128u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(recorder.calls[2].block) % 128, 0u);
    EXPECT_EQ(recorder.calls[3].kind, RecordingAllocator::Kind::FreeAligned);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(recorder.calls[i].tag, 0u);
    EXPECT_EQ(recorder.calls[0].flags, 1u);
    EXPECT_EQ(recorder.calls[2].flags, 1u);
}

TEST(AllocatorStackTest, PushedFlagsAndTagReachTheAllocator) {
    RecordingAllocator recorder;
    AllocatorStack& context = AllocatorStack::Instance();
    {
        RecordingScope scope(recorder);
        // Pushed values travel with both the allocation and its free. They are popped before the
        // scope ends so later tests see the defaults again.
        context.flags.Push(5);
        context.tags.Push(9);
        AllocatorStack::Free(AllocatorStack::Alloc(1));
        context.flags.Pop();
        context.tags.Pop();
    }
    ASSERT_EQ(recorder.count, 2);
    EXPECT_EQ(recorder.calls[0].flags, 5u);
    EXPECT_EQ(recorder.calls[0].tag, 9u);
    EXPECT_EQ(recorder.calls[1].tag, 9u);
}

// The stack holds 16 values. The 17th push fails and leaves 115 on top, and the 17th pop fails.
// The empty stack then reports the default given to its constructor.
TEST(BoundedStackTest, HoldsSixteenEntriesAndFallsBackToItsDefault) {
    BoundedStack<uint32_t> stack(1);
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_TRUE(stack.Push(100 + i));
    EXPECT_FALSE(stack.Push(999));
    EXPECT_EQ(stack.Top(), 115u);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(stack.Pop());
    EXPECT_FALSE(stack.Pop());
    EXPECT_EQ(stack.Top(), 1u);
}

}  // namespace kv
