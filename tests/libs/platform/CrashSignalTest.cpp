/*
 * Checks EndWithCrashSignal inside child processes started by EXPECT_EXIT. With no handler the
 * process dies of SIGSEGV, and a SA_SIGINFO handler receives the passed value in si_value. A
 * handler that returns, or a blocked SIGSEGV, still leaves the process killed by SIGSEGV.
 */
#include "libs/platform/CrashSignal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace kv {

namespace {
// Ends the process with the value the signal carries as its exit code.
void ExitWithCarriedValue(int, siginfo_t* info, void*) {
    // The value arrives as a pointer in si_value, so it is cast back through uintptr_t: 42 sent
    // becomes exit code 42.
    _exit(static_cast<int>(reinterpret_cast<uintptr_t>(info->si_value.sival_ptr)));
}

void ReturnAtOnce(int) {}
}  // namespace

TEST(CrashSignalTest, WithoutAHandlerTheProcessEndsKilledBySigsegv) {
    EXPECT_EXIT(
        {
            std::signal(SIGSEGV, SIG_DFL);  // a sanitizer's own handler would report and exit
            EndWithCrashSignal(1);
        },
        testing::KilledBySignal(SIGSEGV), "");
}

TEST(CrashSignalTest, AHandlerSeesTheValue) {
    EXPECT_EXIT(
        {
            struct sigaction action = {};
            action.sa_sigaction = ExitWithCarriedValue;
            action.sa_flags = SA_SIGINFO;
            sigaction(SIGSEGV, &action, nullptr);
            EndWithCrashSignal(42);
        },
        testing::ExitedWithCode(42), "");
}

// Each EXPECT_EXIT runs its block in its own child process, so the handler set in the first block
// and the mask set in the second do not affect each other.
TEST(CrashSignalTest, AHandlerThatReturnsOrABlockedSignalDoesNotKeepTheProcess) {
    EXPECT_EXIT(
        {
            std::signal(SIGSEGV, ReturnAtOnce);
            EndWithCrashSignal(1);
        },
        testing::KilledBySignal(SIGSEGV), "");
    EXPECT_EXIT(
        {
            sigset_t segv;
            sigemptyset(&segv);
            sigaddset(&segv, SIGSEGV);
            sigprocmask(SIG_BLOCK, &segv, nullptr);
            EndWithCrashSignal(1);
        },
        testing::KilledBySignal(SIGSEGV), "");
}

}  // namespace kv
