/*
 * Drives the instance lock from separate processes: the test binary runs itself again with
 * kChildFlag, and each child takes a slot through AcquireInstanceSlot, prints it on a pipe and
 * holds it until the parent closes the child's standard input. ChildLauncher owns one such child,
 * its two pipe ends and its pid. Its destructor closes the input, then kills and reaps the child,
 * so a failing test leaves no process behind. The tests check slot numbering and reuse, the
 * InstanceLock::kSlotCount limit, that a spawned program inherits nothing of the lock, the lock
 * file's mode and content, OtherInstanceRunning, SetSteamMode and an unusable lock path.
 */
#include "launcher/settings/InstanceLock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "PreferencesTestSupport.h"
#include "libs/files/FileSystem.h"

// environ is passed to posix_spawn so the children see the HOME and XDG variables LauncherHome
// set, and so use the same launcher folder as the parent.
extern char** environ;

namespace kv {

namespace {

// Given as argv[1]; main then runs RunChild with argv[2] as the mode instead of running the tests.
constexpr const char* kChildFlag = "--instance-child";

// Runs in a child process: takes a slot as a launcher does, says which, and
// holds it until its standard input closes. With "spawn" it first starts a
// program of its own (as the launcher starts the client) and ends at once.
int RunChild(const std::string& mode) {
    int32_t slot = AcquireInstanceSlot();
    std::printf("slot %d\n", slot);
    if (mode == "spawn") {
        pid_t grandchild = 0;
        char cat[] = "/bin/cat";
        char* argv[] = {cat, nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The grandchild's standard output goes to /dev/null, so only the child writes on the pipe
        // the parent reads. Its standard input stays the inherited pipe, which keeps cat alive
        // after the child ends.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        int spawned = posix_spawn(&grandchild, cat, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // Prints -1 when posix_spawn failed, which the parent's ASSERT_GT turns into a test
        // failure.
        std::printf("grandchild %d\n", spawned == 0 ? grandchild : -1);
        // stdout is a pipe and so fully buffered; without the flush the parent would wait for
        // lines still sitting in the buffer.
        std::fflush(stdout);
        // Returning ends the child at once, so its slot must come free even though cat still runs.
        return 0;
    }
    if (mode == "other")
        std::printf("other %d\n", OtherInstanceRunning() ? 1 : 0);
    std::fflush(stdout);
    char byte;
    // read returns 0 once the parent closes its end through Release, and -1 on error; either ends
    // the loop, and the slot goes with the process.
    while (read(0, &byte, 1) > 0) {
    }
    return 0;
}

// A launcher process of this test program.
class ChildLauncher {
public:
    explicit ChildLauncher(const char* mode = "hold") {
        int toChild[2], fromChild[2];
        // Both pipes carry O_CLOEXEC so that no child inherits another child's pipe ends; adddup2
        // gives this child plain descriptors 0 and 1, because dup2 clears the flag on the copy.
        EXPECT_EQ(pipe2(toChild, O_CLOEXEC), 0);
        EXPECT_EQ(pipe2(fromChild, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        // /proc/self/exe names this test binary, so the child runs the same main and takes the
        // kChildFlag branch.
        std::string self = std::filesystem::read_symlink("/proc/self/exe");
        std::vector<char*> argv = {self.data(), const_cast<char*>(kChildFlag), const_cast<char*>(mode), nullptr};
        EXPECT_EQ(posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // The parent closes the child's ends, so closing input gives the child end-of-file and a
        // dead child gives the parent end-of-file on output.
        close(toChild[0]);
        close(fromChild[1]);
        input = toChild[1];
        output = fromChild[0];
    }

    // The input is closed before the kill; pid is -1 after WaitForExit, so a child that was
    // already waited for is neither killed nor waited for again.
    ~ChildLauncher() {
        Release();
        if (output >= 0)
            close(output);
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    // The value after "word " in the child's next line; fails the test when
    // nothing comes within ten seconds.
    int Read(const char* word) {
        std::string line;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Reads one byte at a time up to the newline, so no byte of the next line is taken from
        // the pipe. Each poll waits only for what is left of the ten seconds, e.g. 9400 ms after
        // 600 ms have passed.
        while (line.empty() || line.back() != '\n') {
            int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                    .count());
            pollfd p{output, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, left) <= 0) {
                ADD_FAILURE() << "no answer from the child";
                // -100 is none of the values a child prints (slots from -1 to 15, 0 or 1, positive
                // pids), so a failed read never matches an expectation.
                return -100;
            }
            char c;
            if (read(output, &c, 1) != 1) {
                ADD_FAILURE() << "child ended early";
                return -100;
            }
            line += c;
        }
        std::string prefix = std::string(word) + " ";
        // rfind at position 0 is a prefix test: it gives 0 only when the line starts with the word
        // and a space.
        EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
        // atoi stops at the newline, so "slot 3\n" gives 3.
        return std::atoi(line.c_str() + prefix.size());
    }

    // Lets the child end, and waits for it.
    void End() {
        Release();
        WaitForExit();
    }

    void WaitForExit() {
        int status = 0;
        // Expects a normal exit with status 0; setting pid to -1 then keeps the destructor from
        // killing or waiting again.
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        pid = -1;
    }

    void Release() {
        if (input >= 0)
            close(std::exchange(input, -1));
    }

private:
    pid_t pid = -1;
    int input = -1;
    int output = -1;
};

class InstanceLockTest : public ::testing::Test {
protected:
    // The lock file lies in the launcher folder of this test's home, which the children reach
    // through the inherited variables.
    std::string LockPath() const { return home.LauncherFolder() + "/instance.lock"; }
    LauncherHome home;
};

TEST_F(InstanceLockTest, SecondLauncherTakesSlotOneAndSlotZeroComesFree) {
    ChildLauncher first;
    EXPECT_EQ(first.Read("slot"), 0);
    ChildLauncher second;
    EXPECT_EQ(second.Read("slot"), 1);
    // Ending the first child frees slot 0 while slot 1 stays held, so the next launcher takes the
    // lowest free slot.
    first.End();
    ChildLauncher third;
    EXPECT_EQ(third.Read("slot"), 0);
}

TEST_F(InstanceLockTest, SeventeenthLauncherGetsNoSlot) {
    std::vector<std::unique_ptr<ChildLauncher>> running;
    std::set<int> slots;
    for (int i = 0; i < InstanceLock::kSlotCount; ++i) {
        running.push_back(std::make_unique<ChildLauncher>());
        slots.insert(running.back()->Read("slot"));
    }
    // Sixteen distinct values from 0 to 15 show that each slot was handed out exactly once.
    EXPECT_EQ(slots.size(), 16u);
    EXPECT_EQ(*slots.begin(), 0);
    EXPECT_EQ(*slots.rbegin(), 15);
    ChildLauncher seventeenth;
    // AcquireInstanceSlot gives -1 when every slot is held.
    EXPECT_EQ(seventeenth.Read("slot"), -1);
}

// The lock belongs to the launcher alone: a program it starts inherits
// neither the descriptor nor the lock, so the slot comes free when the
// launcher ends even while that program still runs.
TEST_F(InstanceLockTest, ProgramStartedByALauncherHoldsNoSlot) {
    ChildLauncher launcher("spawn");
    EXPECT_EQ(launcher.Read("slot"), 0);
    pid_t grandchild = launcher.Read("grandchild");
    ASSERT_GT(grandchild, 0);
    launcher.WaitForExit();  // the program it started reads our pipe and lives on
    // kill with signal 0 sends nothing; it only checks that the process still exists.
    ASSERT_EQ(kill(grandchild, 0), 0);
    std::string fdFolder = "/proc/" + std::to_string(grandchild) + "/fd";
    // Each entry of /proc/<pid>/fd is a link to what that descriptor refers to, and none may point
    // at the lock file.
    for (const auto& entry : std::filesystem::directory_iterator(fdFolder)) {
        std::error_code error;
        // The error_code form gives an empty path instead of throwing for a descriptor that closed
        // between listing and reading.
        std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        EXPECT_EQ(target.find("instance.lock"), std::string::npos) << entry.path();
    }
    ChildLauncher next;
    EXPECT_EQ(next.Read("slot"), 0);
    // Closing our end of the pipe gives cat end-of-file, so it ends.
    launcher.Release();
}

TEST_F(InstanceLockTest, LockFileIsCreatedEmptyAndNeverChanged) {
    {
        ChildLauncher launcher;
        EXPECT_EQ(launcher.Read("slot"), 0);
        struct stat info {};
        ASSERT_EQ(stat(LockPath().c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_size, 0);
        // 0077 selects every group and other bit, so only the owner may have any access to the
        // lock file.
        EXPECT_EQ(info.st_mode & 0077, 0u);
    }
    // These bytes are written while no launcher runs; the next launcher must take its slot without
    // truncating or rewriting them.
    ASSERT_TRUE(WriteWholeFile(LockPath(), "someone's bytes"));
    ChildLauncher launcher;
    EXPECT_EQ(launcher.Read("slot"), 0);
    std::string content;
    ASSERT_TRUE(ReadWholeFile(LockPath(), content));
    EXPECT_EQ(content, "someone's bytes");
}

TEST_F(InstanceLockTest, OtherInstanceRunningSeesOtherLaunchersOnly) {
    // This process acts as a launcher itself, and the folder is made by hand before AcquireSlot
    // needs the file.
    InstanceLock own(LockPath());
    ASSERT_TRUE(CreateDirectories(home.LauncherFolder()));
    EXPECT_EQ(own.AcquireSlot(), 0);
    // Our own slot does not count as another instance.
    EXPECT_FALSE(own.OtherInstanceRunning());
    {
        ChildLauncher other("other");
        EXPECT_EQ(other.Read("slot"), 1);
        EXPECT_EQ(other.Read("other"), 1);  // it sees us
        EXPECT_TRUE(own.OtherInstanceRunning());
        // Asking takes no lock, so a launcher starting meanwhile is not kept out.
        ChildLauncher third;
        EXPECT_EQ(third.Read("slot"), 2);
        other.End();
    }
    // Both children are gone after the block, so only our own slot is held and the answer is false
    // again.
    EXPECT_FALSE(own.OtherInstanceRunning());
}

TEST_F(InstanceLockTest, SteamModeTakesSlotZeroWithoutAFile) {
    InstanceLock first(LockPath());
    InstanceLock second(LockPath());
    first.SetSteamMode(true);
    second.SetSteamMode(true);
    // With SetSteamMode(true), two locks alive at once both get slot 0, and no lock file is made.
    EXPECT_EQ(first.AcquireSlot(), 0);
    EXPECT_EQ(second.AcquireSlot(), 0);
    EXPECT_FALSE(first.OtherInstanceRunning());
    EXPECT_FALSE(PathExists(LockPath()));
}

TEST_F(InstanceLockTest, UnusableLockFileGivesNoSlot) {
    ASSERT_TRUE(CreateDirectories(LockPath()));  // a folder in its place
    InstanceLock lock;
    // A folder cannot be opened as the lock file, so no slot is given and no other instance is
    // reported.
    EXPECT_EQ(lock.AcquireSlot(), -1);
    EXPECT_FALSE(lock.OtherInstanceRunning());
}

}  // namespace

}  // namespace kv

using namespace kv;

int main(int argc, char** argv) {
    // Three arguments with the flag first mark a child started by ChildLauncher; it runs RunChild
    // and never starts the tests.
    if (argc == 3 && std::strcmp(argv[1], kChildFlag) == 0)
        return RunChild(argv[2]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
