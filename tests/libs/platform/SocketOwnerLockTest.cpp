#include "libs/platform/SocketOwnerLock.h"

#include "libs/platform/ByteLock.h"
#include "libs/platform/PipeSocket.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "support/TempDir.h"

namespace kv {

namespace {

bool Exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

// Socket files as a killed owner leaves them.
std::vector<std::string> LeaveSockets(const TempDir& dir) {
    std::vector<std::string> paths{dir / "S_i", dir / "S_o"};
    for (const std::string& path : paths)
        PipeSocket::Close(PipeSocket::Listen(path));
    return paths;
}

// Another process's hold of the lock file, as another open description.
int HoldElsewhere(const std::string& path) {
    const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    return descriptor >= 0 && TryLockByte(descriptor, 0) ? descriptor : -1;
}

}  // namespace

TEST(SocketOwnerLockTest, SocketsGoOnlyWhenNoOwnerHoldsTheirLock) {
    const struct {
        const char* name;
        bool lockFile;  // a lock file is there
        bool held;      // someone holds it
        bool removed;
    } cases[] = {
        {"an owner holds the lock", true, true, false},
        {"the owner is gone", true, false, true},
        {"no lock file at all", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::vector<std::string> sockets = LeaveSockets(dir);
        const std::string lock = dir / SocketOwnerLock::LockName("S");
        int holder = -1;
        if (c.lockFile) {
            holder = HoldElsewhere(lock);
            ASSERT_GE(holder, 0);
            if (!c.held)
                close(holder);
        }
        EXPECT_EQ(SocketOwnerLock::RemoveIfAbandoned(lock, sockets), c.removed ? 2u : 0u);
        EXPECT_EQ(Exists(sockets[0]) && Exists(sockets[1]), !c.removed);
        EXPECT_EQ(Exists(lock), !c.removed);
        if (c.held)
            close(holder);
    }
}

TEST(SocketOwnerLockTest, ALinkInPlaceOfTheLockFileKeepsTheSockets) {
    TempDir dir;
    const std::vector<std::string> sockets = LeaveSockets(dir);
    const std::string lock = dir / SocketOwnerLock::LockName("S");
    ASSERT_EQ(symlink((dir / "elsewhere").c_str(), lock.c_str()), 0);
    EXPECT_EQ(SocketOwnerLock::RemoveIfAbandoned(lock, sockets), 0u);
    EXPECT_TRUE(Exists(sockets[0]) && Exists(sockets[1]));
    EXPECT_FALSE(Exists(dir / "elsewhere"));
}

// A remover holds the lock for a moment: an owner starting then waits for it;
// a living owner of the same name is never taken over.
TEST(SocketOwnerLockTest, AnOwnerWaitsForARemoverButNotForALivingOwner) {
    TempDir dir;
    const std::string lock = dir / SocketOwnerLock::LockName("S");
    const int remover = HoldElsewhere(lock);
    ASSERT_GE(remover, 0);
    std::thread removing([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        unlink(lock.c_str());
        close(remover);
    });
    {
        SocketOwnerLock owner;
        EXPECT_EQ(owner.Take(lock), 0);
        removing.join();
        EXPECT_TRUE(Exists(lock)) << "made anew after the remover took the old one away";

        SocketOwnerLock second;
        EXPECT_EQ(second.Take(lock), EADDRINUSE);
        EXPECT_EQ(SocketOwnerLock::RemoveIfAbandoned(lock, {}), 0u);
        EXPECT_TRUE(Exists(lock));
    }
    EXPECT_FALSE(Exists(lock)) << "the owner's end removes its lock file";
}

// Out of descriptors, an owner cannot show that it lives: it holds nothing and
// says why, and so does not listen, rather than leave sockets that another
// process would take for leftovers.
TEST(SocketOwnerLockTest, AnOwnerOutOfDescriptorsHoldsNothing) {
    TempDir dir;
    const std::string lock = dir / SocketOwnerLock::LockName("S");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int lowestFree = dup(0);
        close(lowestFree);
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = static_cast<rlim_t>(lowestFree);
        SocketOwnerLock owner;
        _exit(setrlimit(RLIMIT_NOFILE, &limit) != 0 ? 2 : owner.Take(lock) == EMFILE ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_FALSE(Exists(lock));
}

// Whatever stands in place of the lock file, the owner holds nothing and
// tells why, and what stands there is left as it was.
TEST(SocketOwnerLockTest, SomethingElseInPlaceOfTheLockFileIsTold) {
    const struct {
        const char* name;
        int (*make)(const std::string& path, const TempDir& dir);
        int error;
    } cases[] = {
        {"a folder", [](const std::string& path, const TempDir&) { return mkdir(path.c_str(), 0700); }, EISDIR},
        {"a link",
         [](const std::string& path, const TempDir& dir) { return symlink((dir / "elsewhere").c_str(), path.c_str()); },
         ELOOP},
        {"a pipe", [](const std::string& path, const TempDir&) { return mkfifo(path.c_str(), 0600); }, EEXIST},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string lock = dir / SocketOwnerLock::LockName("S");
        ASSERT_EQ(c.make(lock, dir), 0);
        {
            SocketOwnerLock owner;
            EXPECT_EQ(owner.Take(lock), c.error);
        }
        struct stat info {};
        EXPECT_EQ(lstat(lock.c_str(), &info), 0) << "left in place";
        EXPECT_FALSE(Exists(dir / "elsewhere"));
    }
}

TEST(SocketOwnerLockTest, StemsAreThoseOfPlainLockFiles) {
    TempDir dir;
    ASSERT_TRUE(WriteWholeFile(dir / "A_1.lock", ""));
    ASSERT_TRUE(WriteWholeFile(dir / "B_2", ""));
    ASSERT_TRUE(WriteWholeFile(dir / ".lock", ""));
    ASSERT_EQ(mkdir((dir / "C.lock").c_str(), 0700), 0);
    ASSERT_EQ(symlink((dir / "A_1.lock").c_str(), (dir / "D.lock").c_str()), 0);
    EXPECT_EQ(SocketOwnerLock::Stems(dir.Path()), std::vector<std::string>{"A_1"});
}

}  // namespace kv
