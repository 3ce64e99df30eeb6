/*
 * Runs real programs through ChildProcess, mostly a shell with a script, and checks what the
 * parent sees: exit codes, signal deaths, errno values from a failed Start and their mapping by
 * WindowsErrorOfStart, inherited descriptors, where standard output goes, the working folder and
 * bounded waits. Start takes the program path, the argument vector including its own zeroth entry,
 * whether to keep the terminal, and optionally a working folder. Wait then gives the exit status,
 * or -1 when nothing was started.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>

#include "libs/platform/ChildProcess.h"
#include "support/TempDir.h"

namespace kv {

namespace {

// Starts sh -c with the script and waits for it. A failed start is recorded as a test failure, but
// Wait's result is still returned.
int RunShell(const std::string& script, bool keepTerminal = false) {
    ChildProcess child;
    EXPECT_EQ(child.Start("/bin/sh", {"sh", "-c", script}, keepTerminal), 0);
    return child.Wait();
}

TEST(ChildProcessTest, ExitCodeIsPassedThrough) {
    EXPECT_EQ(RunShell("exit 0"), 0);
    EXPECT_EQ(RunShell("exit 7"), 7);
    EXPECT_EQ(RunShell("exit 255"), 255);
}

// The script writes each positional argument followed by '|' into the file named by $0. The output
// shows that the space, the quotes and $(x) reach the child as literal bytes, one argument each,
// with no splitting or expansion on the way.
TEST(ChildProcessTest, ArgumentsArriveUnsplit) {
    TempDir dir;
    const std::string out = dir / "args";
    ChildProcess child;
    ASSERT_EQ(child.Start("/bin/sh", {"sh", "-c", "printf '%s|' \"$@\" > \"$0\"", out, "a b", "\"q\"", "$(x)"}, false),
              0);
    EXPECT_EQ(child.Wait(), 0);
    std::string text;
    ASSERT_TRUE(ReadWholeFile(out, text));
    EXPECT_EQ(text, "a b|\"q\"|$(x)|");
}

// The shell kills itself with SIGTERM, signal 15, so Wait reports 128 + 15 = 143.
TEST(ChildProcessTest, SignalCountsAsOneHundredTwentyEightPlusSignal) {
    EXPECT_EQ(RunShell("kill -TERM $$"), 128 + 15);
}

// After a failed Start nothing is running: Started is false, Wait returns -1 and Terminate
// refuses.
TEST(ChildProcessTest, MissingProgramGivesItsErrorAndFileNotFound) {
    ChildProcess child;
    const int error = child.Start("/nonexistent/client", {"client"}, false);
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(ChildProcess::WindowsErrorOfStart(error), 2);
    EXPECT_FALSE(child.Started());
    EXPECT_EQ(child.Wait(), -1);
    EXPECT_FALSE(child.Terminate(1337));
}

// Each errno value about a library that cannot be loaded or a file that cannot be executed maps to
// its own distinct code.
TEST(ChildProcessTest, LibraryLoadFailuresMapToTheLibraryCodes) {
    EXPECT_EQ(ChildProcess::WindowsErrorOfStart(ELIBACC), 1157);
    EXPECT_EQ(ChildProcess::WindowsErrorOfStart(ELIBBAD), 1154);
    EXPECT_EQ(ChildProcess::WindowsErrorOfStart(ELIBEXEC), 1114);
    EXPECT_EQ(ChildProcess::WindowsErrorOfStart(ENOEXEC), 193);
}

// Wait returns the code given to Terminate rather than a signal status. Once the child has been
// reaped, a second Terminate returns false.
TEST(ChildProcessTest, TerminatedChildReportsTheGivenCodeAndIsNotSignalledAfterReaping) {
    ChildProcess child;
    ASSERT_EQ(child.Start("/bin/sleep", {"sleep", "30"}, false), 0);
    EXPECT_TRUE(child.Terminate(1337));
    EXPECT_EQ(child.Wait(), 1337);
    EXPECT_FALSE(child.Terminate(1337));
}

// dup2 drops the close-on-exec flag, so descriptor 42 would reach the child unless Start closes
// it. The script exits 1 if 42 is visible in its /proc fd folder and 2 if standard error is
// missing.
TEST(ChildProcessTest, ChildInheritsNoDescriptorButTheStandardOnes) {
    const int source = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int leaky = dup2(source, 42);  // a copy without O_CLOEXEC
    close(source);
    ASSERT_EQ(leaky, 42);
    EXPECT_EQ(RunShell("[ -e /proc/$$/fd/42 ] && exit 1; [ -e /proc/$$/fd/2 ] || exit 2; exit 0"), 0);
    close(leaky);
}

// The parent's standard output points at a file around both runs. Only the run with keepTerminal
// true writes into it, so the file holds "kept\n" alone.
TEST(ChildProcessTest, StandardOutputGoesToNullUnlessTheTerminalIsKept) {
    TempDir dir;
    const std::string out = dir / "out";
    const int saved = dup(1);
    const int file = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(file, 1);
    RunShell("echo quiet", false);
    RunShell("echo kept", true);
    dup2(saved, 1);
    close(saved);
    close(file);
    std::string text;
    ASSERT_TRUE(ReadWholeFile(out, text));
    EXPECT_EQ(text, "kept\n");
}

}  // namespace

}  // namespace kv

namespace kv {

namespace {

// pwd writes into out, a relative path, so the file lands in the given folder. A missing folder
// makes Start return ENOENT and leaves the child unstarted.
TEST(ChildProcessTest, WorkingFolderIsTheOneGivenAndAMissingOneFailsTheStart) {
    TempDir dir;
    ChildProcess child;
    ASSERT_EQ(child.Start("/bin/sh", {"sh", "-c", "pwd > out"}, false, dir.Path()), 0);
    EXPECT_EQ(child.Wait(), 0);
    std::string text;
    ASSERT_TRUE(ReadWholeFile(dir / "out", text));
    EXPECT_EQ(text, dir.Path() + "\n");

    ChildProcess nowhere;
    EXPECT_EQ(nowhere.Start("/bin/sh", {"sh", "-c", "exit 0"}, false, dir / "missing"), ENOENT);
    EXPECT_FALSE(nowhere.Started());
}

// The script exits 5 after half a second, so a 50 ms WaitFor returns false well within a second
// and a ten-second one returns true. After Wait has reaped the child, a zero-length WaitFor
// returns true at once.
TEST(ChildProcessTest, BoundedWaitReturnsInTimeAndSeesTheEnd) {
    ChildProcess child;
    ASSERT_EQ(child.Start("/bin/sh", {"sh", "-c", "sleep 0.5; exit 5"}, false), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(child.WaitFor(std::chrono::milliseconds(50)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_TRUE(child.WaitFor(std::chrono::seconds(10)));
    EXPECT_EQ(child.Wait(), 5);
    EXPECT_TRUE(child.WaitFor(std::chrono::milliseconds(0))) << "nothing left to wait for";
}

}  // namespace

}  // namespace kv
