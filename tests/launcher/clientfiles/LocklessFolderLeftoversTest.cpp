// What a start removes of killed saves on an install folder without locks (a
// network folder without a lock manager), where a save under way cannot be
// told from a leftover by its lock. Real files whose modification times are
// set back; the folder shim makes every temporary folder of this program
// refuse record locks, and this program loads it into itself by starting
// again.
#include "launcher/clientfiles/ClientFileSave.h"
#include "libs/files/FileSystem.h"
#include "libs/platform/ByteLock.h"

#include "support/CaseName.h"
#include "support/FolderShimTests.h"
#include "support/TempDir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>
#include <ostream>
#include <string>
#include <vector>

namespace kv {

namespace {

constexpr time_t kHour = 3600;
constexpr const char* kLeftover = "world.pak.partial-Ab12Cd";

struct LeftoverCase {
    const char* name;
    time_t unchangedFor;  // seconds since the leftover was last modified; negative: modified in the future
    bool alone;           // no other launcher runs
    bool listed;          // the leftover's name is itself a client file's
    bool gone;
};

void PrintTo(const LeftoverCase& c, std::ostream* out) {
    *out << c.name;
}

// Sets the file's modification time the given seconds back from now.
void SetModifiedAgo(const std::string& path, time_t seconds) {
    const timespec times[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT},
                               {.tv_sec = std::time(nullptr) - seconds, .tv_nsec = 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

class LocklessFolderLeftoversTest : public ::testing::TestWithParam<LeftoverCase> {
protected:
    // A file in the install folder, last modified unchangedFor seconds ago.
    std::string Put(const std::string& name, time_t unchangedFor) {
        const std::string path = install + "/" + name;
        EXPECT_TRUE(WriteWholeFile(path, "half"));
        SetModifiedAgo(path, unchangedFor);
        return path;
    }

    TempDir dir;
    const std::string install = dir / "install";
};

// A leftover goes at once when no other launcher runs; when one may, only
// once it has not changed for a day. A listed name stays however old.
TEST_P(LocklessFolderLeftoversTest, OldLeftoversGoWhenOthersMayRun) {
    const LeftoverCase& c = GetParam();
    ASSERT_TRUE(CreateDirectories(install));
    const std::string leftover = Put(kLeftover, c.unchangedFor);
    {
        // Without locks, or the case shows nothing.
        const int file = open(leftover.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(file, 0);
        EXPECT_EQ(LockByte(file, kClientFileLockByte), ByteLockOutcome::Unsupported);
        close(file);
    }
    std::vector<std::string> listed = {"world.pak"};
    if (c.listed)
        listed.push_back(kLeftover);

    EXPECT_EQ(RemoveLeftoverClientFileSaves(install, listed, c.alone), c.gone ? 1u : 0u);
    EXPECT_EQ(PathExists(leftover), !c.gone);
}

const LeftoverCase kLeftoverCases[] = {
    {.name = "fresh, alone", .unchangedFor = 0, .alone = true, .listed = false, .gone = true},
    {.name = "fresh, others may run", .unchangedFor = 0, .alone = false, .listed = false, .gone = false},
    {.name = "just under a day", .unchangedFor = 24 * kHour - 60, .alone = false, .listed = false, .gone = false},
    {.name = "a day old", .unchangedFor = 24 * kHour + 60, .alone = false, .listed = false, .gone = true},
    {.name = "modified in the future", .unchangedFor = -48 * kHour, .alone = false, .listed = false, .gone = false},
    {.name = "a listed name a week old", .unchangedFor = 168 * kHour, .alone = false, .listed = true, .gone = false},
    {.name = "a listed name, alone", .unchangedFor = 168 * kHour, .alone = true, .listed = true, .gone = false},
};

INSTANTIATE_TEST_SUITE_P(Ages, LocklessFolderLeftoversTest, ::testing::ValuesIn(kLeftoverCases), CaseName());

// A leftover of another user stays however old: this launcher cannot have
// made it. Only root can give a file away (as CI runs); elsewhere the case
// is skipped.
TEST(LocklessFolderOtherUserTest, AnotherUsersOldLeftoverStays) {
    TempDir dir;
    const std::string leftover = dir / kLeftover;
    ASSERT_TRUE(WriteWholeFile(leftover, "half"));
    if (chown(leftover.c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "this user cannot give a file away";
    SetModifiedAgo(leftover, 168 * kHour);
    EXPECT_EQ(RemoveLeftoverClientFileSaves(dir.Path(), {"world.pak"}, false), 0u);
    EXPECT_TRUE(PathExists(leftover));
}

}  // namespace

}  // namespace kv

int main(int argc, char** argv) {
    return kv::RunTestsInShimFolder(argc, argv, {{"KV_SHIM_NO_LOCKS", "1"}});
}
