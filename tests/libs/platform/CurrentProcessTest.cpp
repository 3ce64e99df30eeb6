/*
 * Checks the calls about the running process: its id, changing and reading the working folder,
 * whether standard output is a terminal, and the start arguments. StdoutRedirect and
 * WorkingFolderKeeper restore standard output and the working folder when they go out of scope. So
 * an early return from a failed assertion does not leave later tests writing elsewhere or sitting
 * in a removed folder. Terminal detection is tried on /dev/null, a pipe and a pseudo-terminal.
 */
#include "libs/platform/CurrentProcess.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {
// Points standard output at another descriptor for the life of the object.
class StdoutRedirect {
public:
    // saved is duplicated before dup2 replaces descriptor 1, so the destructor can put it back.
    // stdout is flushed first so text buffered for the old target does not end up in the new one.
    explicit StdoutRedirect(int target) : saved(dup(STDOUT_FILENO)) {
        std::fflush(stdout);
        dup2(target, STDOUT_FILENO);
    }
    // Flushes so buffered text lands in the redirected target, then restores descriptor 1 and
    // closes the saved copy.
    ~StdoutRedirect() {
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }
    StdoutRedirect(const StdoutRedirect&) = delete;
    StdoutRedirect& operator=(const StdoutRedirect&) = delete;

private:
    int saved;
};

// Keeps the working folder as it was across a test.
class WorkingFolderKeeper {
public:
    WorkingFolderKeeper() : saved(WorkingFolder()) {}
    // Because the restore is in the destructor, it also runs when an ASSERT returns from the test
    // early.
    ~WorkingFolderKeeper() { EXPECT_EQ(SetWorkingFolder(saved), 0); }
    WorkingFolderKeeper(const WorkingFolderKeeper&) = delete;
    WorkingFolderKeeper& operator=(const WorkingFolderKeeper&) = delete;

private:
    std::string saved;
};

// Resolves symlinks so the comparison with WorkingFolder holds even if the temporary folder's path
// goes through a link. Returns empty when realpath fails.
std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}
}  // namespace

TEST(CurrentProcessTest, TheIdIsTheProcessId) {
    EXPECT_EQ(CurrentProcessId(), static_cast<uint64_t>(getpid()));
}

TEST(CurrentProcessTest, TheWorkingFolderChangesAndIsReadBack) {
    WorkingFolderKeeper keeper;
    TempDir dir;
    EXPECT_FALSE(WorkingFolder().empty());
    ASSERT_EQ(SetWorkingFolder(dir.Path()), 0);
    EXPECT_EQ(WorkingFolder(), RealPath(dir.Path()));
    EXPECT_TRUE(WriteWholeFile(dir / "here.txt", "x"));
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile("here.txt", bytes));  // relative paths start there now
}

TEST(CurrentProcessTest, AMissingFolderGivesItsError) {
    WorkingFolderKeeper keeper;
    const std::string before = WorkingFolder();
    TempDir dir;
    // SetWorkingFolder returns the errno value, ENOENT for a missing path and ENOTDIR for a plain
    // file, and neither failure moves the working folder.
    EXPECT_EQ(SetWorkingFolder(dir / "missing"), ENOENT);
    ASSERT_TRUE(WriteWholeFile(dir / "file", "x"));
    EXPECT_EQ(SetWorkingFolder(dir / "file"), ENOTDIR);
    EXPECT_EQ(WorkingFolder(), before);
}

// Once the folder the process sits in is removed, WorkingFolder returns the empty string.
TEST(CurrentProcessTest, ARemovedWorkingFolderReadsEmpty) {
    WorkingFolderKeeper keeper;
    TempDir dir;
    const std::string gone = dir / "gone";
    ASSERT_EQ(mkdir(gone.c_str(), 0700), 0);
    ASSERT_EQ(SetWorkingFolder(gone), 0);
    ASSERT_EQ(rmdir(gone.c_str()), 0);
    EXPECT_EQ(WorkingFolder(), "");
}

TEST(CurrentProcessTest, StandardOutputToAFileOrAPipeIsNoTerminal) {
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(null, 0);
    {
        StdoutRedirect redirect(null);
        EXPECT_FALSE(StandardOutputIsTerminal());
    }
    close(null);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    {
        StdoutRedirect redirect(pipeEnds[1]);
        EXPECT_FALSE(StandardOutputIsTerminal());
    }
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

// The master must be granted and unlocked before its slave side, named by ptsname, can be opened.
// O_NOCTTY keeps the slave from becoming the test's controlling terminal.
TEST(CurrentProcessTest, StandardOutputToATerminalIsOne) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0);
    {
        StdoutRedirect redirect(terminal);
        EXPECT_TRUE(StandardOutputIsTerminal());
    }
    close(terminal);
    close(master);
}

// program_invocation_name is glibc's copy of argv[0], so the first start argument must match it
// byte for byte.
TEST(CurrentProcess, StartArgumentsAreTheBytesTheProgramWasStartedWith) {
    const std::vector<std::string> arguments = StartArguments();
    ASSERT_FALSE(arguments.empty());
    EXPECT_EQ(arguments[0], program_invocation_name);
}

}  // namespace kv
