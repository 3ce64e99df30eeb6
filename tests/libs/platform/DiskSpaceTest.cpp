/*
 * Compares FreeBytesForCaller with statvfs on the same folder, where available blocks times
 * fragment size gives the bytes open to an unprivileged caller, and checks that a missing path
 * fails.
 */
#include "libs/platform/DiskSpace.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include "support/TempDir.h"

namespace kv {

namespace {

TEST(DiskSpaceTest, GivesBytesAvailableToTheCaller) {
    TempDir dir;
    uint64_t bytes = 0;
    ASSERT_TRUE(FreeBytesForCaller(dir.Path(), bytes));
    struct statvfs info {};
    ASSERT_EQ(statvfs(dir.Path().c_str(), &info), 0);
    uint64_t expected = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
    // Other programs may write meanwhile: allow a little drift.
    EXPECT_NEAR(static_cast<double>(bytes), static_cast<double>(expected), 64.0 * 1024 * 1024);
    EXPECT_FALSE(FreeBytesForCaller(dir / "missing", bytes));
}

}  // namespace

}  // namespace kv
