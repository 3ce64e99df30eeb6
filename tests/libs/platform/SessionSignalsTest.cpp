// The session's signals in a child process of their own (the handlers are
// process-wide): caught and read in order, ignored ones left ignored, and the
// end "at once" shows the signal in the status.
#include "libs/platform/SessionSignals.h"
#include "libs/platform/WakeEvent.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

namespace kv {

namespace {

// Runs body in a child; its exit status, or 128 + the signal that ended it.
int InChild(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0)
        _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(SessionSignalsTest, CaughtSignalsAreReadInOrder) {
    EXPECT_EQ(InChild([] {
                  WakeEvent wake;
                  if (SessionSignals::Wait(wake.Descriptor(), 0) != -1)
                      return 1;  // nothing to read before they are caught
                  if (!SessionSignals::Install())
                      return 2;
                  raise(SIGTERM);
                  raise(SIGHUP);
                  raise(SIGINT);
                  if (SessionSignals::Wait(wake.Descriptor(), 1000) != SIGTERM ||
                      SessionSignals::Wait(wake.Descriptor(), 1000) != SIGHUP ||
                      SessionSignals::Wait(wake.Descriptor(), 1000) != SIGINT)
                      return 3;
                  if (SessionSignals::Wait(wake.Descriptor(), 0) != 0)
                      return 4;  // the time passed
                  wake.Signal();
                  return SessionSignals::Wait(wake.Descriptor(), -1) == -1 ? 0 : 5;
              }),
              0);
}

// A shell's background job starts with SIGINT ignored, nohup with SIGHUP: whoever
// started the program asked for that.
TEST(SessionSignalsTest, SignalsIgnoredAtStartStayIgnored) {
    EXPECT_EQ(InChild([] {
                  signal(SIGINT, SIG_IGN);
                  SessionSignals::Install();
                  raise(SIGINT);
                  WakeEvent wake;
                  return SessionSignals::Wait(wake.Descriptor(), 100) == 0 ? 0 : 1;
              }),
              0);
}

TEST(SessionSignalsTest, EndingAtOnceShowsTheSignal) {
    EXPECT_EQ(InChild([]() -> int {
                  SessionSignals::Install();
                  SessionSignals::EndProcess(SIGTERM);
              }),
              128 + SIGTERM);
}

}  // namespace

}  // namespace kv
