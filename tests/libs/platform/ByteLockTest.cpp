#include "libs/platform/ByteLock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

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
    EXPECT_EQ(LockByte(-1, 0), ByteLockOutcome::Failed);
    EXPECT_EQ(errno, EBADF);
    EXPECT_TRUE(ByteLockedByOther(-1, 0));
}

// A held lock outlives the descriptor it was taken through; a file that its
// path no longer names is busy (someone took it away), and keeps no lock.
TEST(ByteLockTest, HeldLockAndAFileTakenAway) {
    TempDir dir;
    const std::string path = dir / "save";
    int writer = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    int other = open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_GE(other, 0);
    const ByteLockHold held = HoldByteLock(writer, path, 0);
    ASSERT_EQ(held.outcome, ByteLockOutcome::Locked);
    close(writer);
    EXPECT_EQ(LockByte(other, 0), ByteLockOutcome::Busy);
    close(held.descriptor);
    EXPECT_EQ(LockByte(other, 0), ByteLockOutcome::Locked);
    EXPECT_TRUE(UnlockByte(other, 0));

    ASSERT_EQ(unlink(path.c_str()), 0);
    const ByteLockHold gone = HoldByteLock(other, path, 0);
    EXPECT_EQ(gone.outcome, ByteLockOutcome::Busy);
    EXPECT_EQ(gone.descriptor, -1);
    EXPECT_FALSE(ByteLockedByOther(other, 0));
    close(other);
}

}  // namespace

}  // namespace kv
