/*
 * Checks that SignalHandlerGuard remembers the handlers in place when it is made. Restore counts
 * and restores those changed since, and the guard's end restores them again.
 */
#include "libs/platform/SignalHandlerGuard.h"

#include <gtest/gtest.h>

namespace kv {

namespace {

void Ours(int) {}
void Theirs(int) {}

sighandler_t Current(int sig) {
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    return now.sa_handler;
}

// An empty mask lets a test change only the handler or only the flags of a signal.
void Install(int sig, sighandler_t handler, int flags = 0) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
}

}  // namespace

TEST(SignalHandlerGuardTest, PutsBackWhatChanged) {
    Install(SIGSEGV, Ours);
    Install(SIGBUS, Ours);
    Install(SIGUSR2, SIG_DFL);
    {
        SignalHandlerGuard guard;
        Install(SIGSEGV, Theirs);
        Install(SIGBUS, Ours, SA_RESTART);  // same handler, other flags
        Install(SIGUSR2, SIG_IGN);
        guard.Restore();
        // The count is three because SIGBUS counts though only its flags changed, so flags are
        // compared as well as handlers.
        EXPECT_EQ(guard.RestoredCount(), 3);
        EXPECT_EQ(Current(SIGSEGV), &Ours);
        Install(SIGSEGV, Theirs);
    }
    // SIGSEGV was changed again after Restore, and the scope's end put it back, so the destructor
    // restores too.
    EXPECT_EQ(Current(SIGSEGV), &Ours);
    EXPECT_EQ(Current(SIGUSR2), SIG_DFL);
    // Default handlers go back so that later tests run under the usual handling.
    Install(SIGSEGV, SIG_DFL);
    Install(SIGBUS, SIG_DFL);
}

TEST(SignalHandlerGuardTest, UnchangedHandlersAreLeftAlone) {
    SignalHandlerGuard guard;
    guard.Restore();
    EXPECT_EQ(guard.RestoredCount(), 0);
}

}  // namespace kv
