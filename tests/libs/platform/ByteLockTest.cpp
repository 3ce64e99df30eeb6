#include "libs/platform/ByteLock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/TempDir.h"

namespace kv {

namespace {

// Two open file descriptions of one file exclude each other like two
// processes do.
TEST(ByteLockTest, ByteHeldByOneDescriptionIsRefusedToAnother) {
    TempDir dir;
    std::string path = dir / "lock";
    int first = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    int second = open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);

    EXPECT_TRUE(TryLockByte(first, 256));  // beyond the end of the empty file
    EXPECT_TRUE(TryLockByte(first, 256));  // again by its holder
    EXPECT_FALSE(TryLockByte(second, 256));
    EXPECT_TRUE(TryLockByte(second, 257));  // its neighbour is free
    EXPECT_TRUE(ByteLockedByOther(second, 256));
    EXPECT_FALSE(ByteLockedByOther(first, 256));  // its own lock
    EXPECT_FALSE(ByteLockedByOther(first, 300));

    EXPECT_TRUE(UnlockByte(first, 256));
    EXPECT_FALSE(ByteLockedByOther(second, 256));
    EXPECT_TRUE(TryLockByte(second, 256));

    close(second);  // closing the description frees its locks
    EXPECT_TRUE(TryLockByte(first, 257));
    close(first);
}

TEST(ByteLockTest, BadDescriptorNeitherLocksNorClaimsFreedom) {
    EXPECT_FALSE(TryLockByte(-1, 0));
    EXPECT_TRUE(ByteLockedByOther(-1, 0));
}

}  // namespace

}  // namespace kv
