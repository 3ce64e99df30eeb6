/*
 * Tests the global operator new and delete. Each form checked here (plain, array, sized, nothrow
 * and over-aligned) goes through the current allocator's AllocAligned and FreeAligned, with flags
 * 1, tag 0 and at least 16-byte alignment. The fixture's RecordingAllocator records the calls made
 * inside a RecordingScope. A failed plain new ends the process with a fixed report, while nothrow
 * forms return null.
 */
#include "RecordingAllocator.h"

#include "libs/heap/AllocatorStack.h"
#include "libs/heap/HeapFault.h"

#include <gtest/gtest.h>

#include <new>

namespace kv {

namespace {
// alignas(64) is more than the 16 bytes the plain forms request, so new Wide must pass 64 to the
// allocator.
struct alignas(64) Wide {
    char bytes[64];
};

// Blocks kept outside the recorded statements, so the test's own bookkeeping
// is not recorded.
struct NewDeleteTest : testing::Test {
    RecordingAllocator recorder;
};
}  // namespace

TEST_F(NewDeleteTest, NewAndDeleteGoThroughTheAlignedPairWithFlagsOneAndTagZero) {
    {
        RecordingScope scope(recorder);
        int* volatile value = new int(7);  // volatile: the pair may not be elided
        delete value;
    }
    ASSERT_EQ(recorder.count, 2);
    const RecordingAllocator::Call& made = recorder.calls[0];
    const RecordingAllocator::Call& released = recorder.calls[1];
    EXPECT_EQ(made.kind, RecordingAllocator::Kind::AllocAligned);
    EXPECT_EQ(made.size, sizeof(int));
    // Even a 4-byte int is requested with 16-byte alignment.
    EXPECT_EQ(made.alignment, 16u);
    EXPECT_EQ(made.flags, 1u);
    EXPECT_EQ(made.tag, 0u);
    EXPECT_EQ(released.kind, RecordingAllocator::Kind::FreeAligned);
    EXPECT_EQ(released.block, made.block);
    EXPECT_EQ(released.tag, 0u);
}

TEST_F(NewDeleteTest, ArraysSizedAndNothrowFormsUseTheSamePair) {
    {
        RecordingScope scope(recorder);
        // Four pairs (array, sized delete, nothrow and nothrow array), each an AllocAligned
        // followed by a FreeAligned of the same block.
        char* volatile bytes = new char[3];
        delete[] bytes;
        ::operator delete(::operator new(5), 5);
        ::operator delete(::operator new(6, std::nothrow), std::nothrow);
        ::operator delete[](::operator new[](7, std::nothrow));
    }
    ASSERT_EQ(recorder.count, 8);
    for (int i = 0; i < 8; i += 2) {
        EXPECT_EQ(recorder.calls[i].kind, RecordingAllocator::Kind::AllocAligned) << i;
        EXPECT_EQ(recorder.calls[i + 1].kind, RecordingAllocator::Kind::FreeAligned) << i;
        EXPECT_EQ(recorder.calls[i + 1].block, recorder.calls[i].block) << i;
    }
}

TEST_F(NewDeleteTest, OverAlignedTypesGetTheirAlignment) {
    Wide* volatile wide;  // volatile: Clang at -O2 and up would elide the pair
    {
        RecordingScope scope(recorder);
        // Only the new runs inside the scope; delete runs after it, so exactly one call is
        // recorded.
        wide = new Wide;
    }
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 64, 0u);
    ASSERT_EQ(recorder.count, 1);
    EXPECT_EQ(recorder.calls[0].alignment, 64u);
    delete wide;
}

TEST_F(NewDeleteTest, DeleteOfNullCallsNoAllocator) {
    {
        RecordingScope scope(recorder);
        int* none = nullptr;
        // Deleting null reaches no allocator, in the scalar, array and aligned forms alike.
        delete none;
        ::operator delete[](nullptr);
        ::operator delete (nullptr, std::align_val_t{64});
    }
    EXPECT_EQ(recorder.count, 0);
}

TEST_F(NewDeleteTest, SizeZeroGivesDistinctBlocks) {
    // Size zero still yields a real block, and two such blocks are distinct, as the language
    // requires.
    void* first = ::operator new(0);
    void* second = ::operator new(0);
    EXPECT_NE(first, nullptr);
    EXPECT_NE(first, second);
    ::operator delete(first);
    ::operator delete(second);
}

TEST_F(NewDeleteTest, NothrowNewOfAnImpossibleSizeAnswersNull) {
    // Nothrow forms, aligned or not, return null instead of ending the process.
    EXPECT_EQ(::operator new (uint64_t{1} << 62, std::nothrow), nullptr);
    EXPECT_EQ(::operator new[](uint64_t{1} << 62, std::align_val_t{32}, std::nothrow), nullptr);
}

constexpr const char* kImpossibleSizeReport =
    "\\*\\* FATAL ERROR \\*\\*Failed to allocate 4611686018427387904 bytes with alignment 16\n"
    "libs/heap/NewCustom\\(105\\): pMem\n";

// Plain new of an impossible size ends the process after printing the report text.
TEST(NewDeleteDeathTest, NewOfAnImpossibleSizeIsFatal) {
    EXPECT_DEATH({ (void)::operator new (uint64_t{1} << 62); }, kImpossibleSizeReport);
}

// Before the runtime starts (a shared library's static object) the heap reports
// on its own, in the same words.
TEST(NewDeleteDeathTest, WithoutTheRuntimesReportTheSameTextGoesToStandardError) {
    // With the report hook cleared, the heap writes the same message to standard error itself.
    EXPECT_DEATH(
        {
            SetHeapFaultReport(nullptr);
            (void)::operator new (uint64_t{1} << 62);
        },
        kImpossibleSizeReport);
}

}  // namespace kv
