/*
 * Checks that constructing an AlternateSignalStack installs a usable, page-aligned alternate
 * signal stack for the calling thread, and that destroying it puts back whatever stack was there
 * before, even when instances nest. The tests run in fresh threads so each starts from a thread's
 * own signal-stack state. The main thread is expected to have one already.
 */
#include "libs/platform/AlternateSignalStack.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>
#include <unistd.h>

namespace kv {

namespace {
// Passing null as the new stack only reads the thread's current setting; nothing is changed.
stack_t CurrentStack() {
    stack_t stack{};
    sigaltstack(nullptr, &stack);
    return stack;
}
}  // namespace

TEST(AlternateSignalStackTest, AThreadGetsItsOwnUntilItEnds) {
    std::thread([] {
        const stack_t before = CurrentStack();
        {
            AlternateSignalStack stack;
            ASSERT_TRUE(stack.Installed());
            const stack_t now = CurrentStack();
            EXPECT_EQ(now.ss_flags & SS_DISABLE, 0);
            // Room is at least 64 KiB above the system's minimum signal stack size.
            EXPECT_GE(now.ss_size, 64 * 1024 + static_cast<size_t>(sysconf(_SC_MINSIGSTKSZ)));
            EXPECT_EQ(now.ss_size, stack.UsableBytes());
            // The page below the stack is the guard.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(now.ss_sp) % static_cast<uintptr_t>(sysconf(_SC_PAGESIZE)), 0u);
        }
        const stack_t after = CurrentStack();
        // Destruction restores the earlier disabled flag and address, not merely disabling the
        // stack.
        EXPECT_EQ(after.ss_flags & SS_DISABLE, before.ss_flags & SS_DISABLE);
        EXPECT_EQ(after.ss_sp, before.ss_sp);
    }).join();
}

TEST(AlternateSignalStackTest, AnInnerOneGivesTheOuterOneBack) {
    std::thread([] {
        AlternateSignalStack outer;
        const stack_t outerStack = CurrentStack();
        {
            AlternateSignalStack inner;
            EXPECT_NE(CurrentStack().ss_sp, outerStack.ss_sp);
        }
        EXPECT_EQ(CurrentStack().ss_sp, outerStack.ss_sp);
    }).join();
}

TEST(AlternateSignalStackTest, TheMainThreadHasOneFromTheStart) {
    const stack_t stack = CurrentStack();
    EXPECT_EQ(stack.ss_flags & SS_DISABLE, 0);
    EXPECT_GE(stack.ss_size, AlternateSignalStack::ReportBytes);
}

}  // namespace kv
