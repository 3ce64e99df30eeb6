/*
 * Runs EndProcessAbnormally inside gtest death-test children, which raises SIGSEGV carrying a
 * marker value. One check installs an SA_SIGINFO handler that prints the marker taken from
 * si_value and leaves through _exit(3), so the parent can match both the exit code and the text.
 * The other checks show that the process still dies when SIGSEGV is ignored, or when it is caught
 * by a handler that simply returns.
 */
#include "libs/errors/AbnormalEnd.h"
#include "libs/heap/HeapFault.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace kv {

namespace {
// Reports the marker the signal carries, as the crash handling will.
void ReportMarker(int, siginfo_t* info, void*) {
    char text[32];
    int length = std::snprintf(text, sizeof text, "marker %lx\n",
                               static_cast<unsigned long>(reinterpret_cast<uintptr_t>(info->si_value.sival_ptr)));
    ssize_t ignored = write(2, text, static_cast<size_t>(length));
    (void)ignored;
    // Exit code 3 is what the test matches; _exit leaves without running any cleanup.
    _exit(3);
}

void InstallReporter() {
    struct sigaction action = {};
    action.sa_sigaction = ReportMarker;
    action.sa_flags = SA_SIGINFO;
    sigaction(SIGSEGV, &action, nullptr);
}

// A handler that returns: the process must end all the same.
void IgnoreOnce(int) {}
}  // namespace

TEST(AbnormalEndTest, TheCrashHandlingSeesTheMarker) {
    EXPECT_EXIT(
        {
            InstallReporter();
            EndProcessAbnormally(kOutOfMemoryMarker);
        },
        testing::ExitedWithCode(3), "marker f0faf0fa");
}

// Each death check runs in its own child process, so ignoring SIGSEGV in the first check has no
// effect on the second.
TEST(AbnormalEndTest, EndsEvenWhenTheSignalIsIgnoredOrHandled) {
    EXPECT_DEATH(
        {
            std::signal(SIGSEGV, SIG_IGN);
            EndProcessAbnormally(1);
        },
        "");
    EXPECT_DEATH(
        {
            std::signal(SIGSEGV, IgnoreOnce);
            EndProcessAbnormally(1);
        },
        "");
}

}  // namespace kv
