#include "libs/platform/FilePermissions.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

namespace kv {

namespace {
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

TEST(FilePermissionsTest, AMissingFileGivesItsError) {
    TempDir dir;
    EXPECT_EQ(AllowExecuteWhereReadable(dir / "missing"), ENOENT);
}

}  // namespace kv
