/*
 * Tests the runtime's start and shutdown. It has started before the test's static objects, and a
 * shared library's early allocation is recorded as made before the start. Allocation still works
 * after ShutdownRuntime. Shutdown reports, removes and destroys allocators pushed on
 * AllocatorStack, and calls the removal hook given to SetCrashHandling. Death tests run these
 * cases in a child and match its stderr against an exact pattern.
 */
#include "early/EarlyUser.h"

#include "libs/heap/AllocatorStack.h"
#include "libs/heap/MallocAllocator.h"
#include "libs/runtime/Runtime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace kv {

namespace {
// An allocator that says it has blocks out, to see ShutdownRuntime take it off.
struct LeakyAllocator final : Allocator {
    // Blocks come from the C heap, so the allocator works while pushed; only its answers about
    // outstanding blocks are made up.
    void* Alloc(uint64_t size, uint32_t, uint32_t) override { return std::malloc(size); }
    void* AllocAligned(uint64_t size, uint32_t, uint64_t alignment, uint32_t) override {
        void* block = nullptr;
        return posix_memalign(&block, alignment, size) == 0 ? block : nullptr;
    }
    void Free(void* block, uint32_t) override { std::free(block); }
    void FreeAligned(void* block, uint32_t) override { std::free(block); }
    // Always reports blocks out, so shutdown has to go through the report.
    bool HasOutstandingAllocations() override { return true; }
    void ReportOutstandingAllocations() override { Say("report "); }
    void BeforeRemove() override { Say("remove "); }
    ~LeakyAllocator() override { Say("destroyed "); }

    // write to descriptor 2 skips stdio buffering, so each word reaches stderr at once and in
    // order during exit.
    static void Say(const char* text) {
        ssize_t ignored = write(2, text, std::char_traits<char>::length(text));
        (void)ignored;
    }
};

void SayInstalled() {
    LeakyAllocator::Say("installed ");
}
void SayRemoved() {
    LeakyAllocator::Say("uninstalled ");
}
}  // namespace

TEST(RuntimeTest, StartsBeforeTheProgramsStaticObjects) {
    EXPECT_TRUE(RuntimeStarted());
}

TEST(RuntimeTest, SharedLibrariesAllocateBeforeTheRuntimeStarts) {
    const EarlyRecord& early = EarlyUserRecord();
    EXPECT_NE(early.block, nullptr);
    EXPECT_FALSE(early.runtimeStartedBefore);
}

// After ShutdownRuntime, new and delete must still succeed and RuntimeStarted must report false.
TEST(RuntimeTest, AllocationAndReleaseStillWorkAfterShutdown) {
    EXPECT_EXIT(
        {
            ShutdownRuntime();
            std::string* text = new std::string(100, 'z');
            delete text;
            std::exit(RuntimeStarted() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

// The pattern ^$ demands empty stderr: with only the C heap on top, shutdown neither reports nor
// pops it.
TEST(RuntimeTest, ShutdownWithOnlyTheCHeapPopsAndReportsNothing) {
    EXPECT_EXIT(
        {
            ShutdownRuntime();
            bool untouched = AllocatorStack::Instance().allocators.Top() == &MallocAllocator::Instance();
            std::exit(untouched ? 0 : 1);
        },
        testing::ExitedWithCode(0), "^$");
}

// Nothing here calls ShutdownRuntime; std::exit runs it, and the pattern fixes the order: the
// report, then BeforeRemove, then the destructor.
TEST(RuntimeTest, ShutdownTakesAPushedAllocatorOffAfterItsReport) {
    EXPECT_EXIT(
        {
            AllocatorStack::Instance().allocators.Push(new LeakyAllocator);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^report remove destroyed $");
}

// "installed" is written by SetCrashHandling itself and "uninstalled" by the shutdown that
// std::exit runs.
TEST(RuntimeTest, CrashHandlingIsInstalledAtOnceAndRemovedAtShutdown) {
    EXPECT_EXIT(
        {
            SetCrashHandling(SayInstalled, SayRemoved);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^installed uninstalled $");
}

}  // namespace kv
