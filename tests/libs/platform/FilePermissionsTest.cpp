/*
 * Checks two calls. AllowExecuteWhereReadable adds each execute bit whose read bit is set and
 * returns 0 or an errno value. ExecutableByCaller judges from a descriptor whether the caller may
 * run the file, going by the execute bit of the caller's permission class, or by any execute bit
 * for root.
 */
#include "libs/platform/FilePermissions.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/ChildExit.h"

namespace kv {

namespace {
// Sets the mode first, so each case starts from a known mode, and returns the setuid, setgid and
// sticky bits too, so any change to them would show.
mode_t ModeAfter(const std::string& path, mode_t before) {
    EXPECT_EQ(chmod(path.c_str(), before), 0);
    EXPECT_EQ(AllowExecuteWhereReadable(path), 0);
    struct stat status;
    EXPECT_EQ(stat(path.c_str(), &status), 0);
    return status.st_mode & 07777;
}
}  // namespace

TEST(FilePermissionsTest, WhoMayReadMayRun) {
    TempDir dir;
    const std::string path = dir / "client";
    ASSERT_TRUE(WriteWholeFile(path, "#!/bin/sh\n"));
    EXPECT_EQ(ModeAfter(path, 0644), 0755u);
    EXPECT_EQ(ModeAfter(path, 0600), 0700u);
    EXPECT_EQ(ModeAfter(path, 0640), 0750u);
    EXPECT_EQ(ModeAfter(path, 0755), 0755u);
    EXPECT_EQ(ModeAfter(path, 0200), 0200u);    // nobody reads: nobody runs
    EXPECT_EQ(ModeAfter(path, 04604), 04705u);  // other bits stay
}

struct RunCase {
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool runnable;  // by user and group 65534
};

// Whose execute bit counts: the owner's for the owner, else the group's for a
// member, else the others'. Checked as another user (CI runs as root, which
// may run anything with an execute bit at all).
TEST(FilePermissionsTest, TheExecuteBitOfTheCallersClassCounts) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give files away and to become another user";
    const RunCase cases[] = {
        {65534, 65534, 0700, true}, {65534, 65534, 0070, false}, {0, 65534, 0010, true},
        {0, 65534, 0101, false},    {0, 0, 0001, true},          {0, 0, 0110, false},
    };
    TempDir dir;
    // User 65534 must be able to search the directory for the child to open the files inside it.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    std::vector<std::string> paths;
    for (const RunCase& c : cases) {
        paths.push_back(dir / ("file" + std::to_string(paths.size())));
        ASSERT_TRUE(WriteWholeFile(paths.back(), "#!/bin/sh\n"));
        ASSERT_EQ(chown(paths.back().c_str(), c.owner, c.group), 0);
        ASSERT_EQ(chmod(paths.back().c_str(), c.mode), 0);
        const int descriptor = open(paths.back().c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(descriptor, 0);
        EXPECT_EQ(ExecutableByCaller(descriptor), (c.mode & 0111) != 0) << "as root";
        close(descriptor);
    }
    // The identity change happens in a child process, so this process stays root. Groups are
    // dropped first, then the group id, then the user id, since after setresuid the process can no
    // longer change its groups.
    const int status = ExitStatusInChild([&] {
        if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
            return 100;
        int wrong = 0;
        for (size_t i = 0; i < paths.size(); ++i) {
            // O_PATH opens without read permission, which several of these modes deny to user
            // 65534.
            const int descriptor = open(paths[i].c_str(), O_PATH | O_CLOEXEC);
            if (descriptor < 0 || ExecutableByCaller(descriptor) != cases[i].runnable)
                wrong |= 1 << i;
            close(descriptor);
        }
        // With six cases the mask stays below 64, so it never collides with 100.
        return wrong;
    });
    EXPECT_EQ(status, 0) << "mask of the cases judged wrong (100: could not become another user)";
}

TEST(FilePermissionsTest, AMissingFileGivesItsError) {
    TempDir dir;
    // The error comes back as the return value.
    EXPECT_EQ(AllowExecuteWhereReadable(dir / "missing"), ENOENT);
}

}  // namespace kv
