/*
 * Checks the raw descriptor calls on a temporary file and a pipe. A write leaves the position at
 * the end, so a read returns 0 until RewindDescriptor moves back to the start. Each failure gives
 * -1 or false with errno set.
 */
#include "libs/platform/DescriptorIo.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

TEST(DescriptorIoTest, WrittenBytesReadBackAfterARewind) {
    TempDir dir;
    const std::string path = dir / "probe";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(WriteToDescriptor(fd, "probe", 5), 5);
    // back starts as eight zero bytes, so after five are read the text is still terminated for
    // EXPECT_STREQ.
    char back[8] = {};
    EXPECT_EQ(ReadFromDescriptor(fd, back, 5), 0);  // at the end
    EXPECT_TRUE(RewindDescriptor(fd));
    EXPECT_EQ(ReadFromDescriptor(fd, back, sizeof back), 5);
    EXPECT_STREQ(back, "probe");
    close(fd);
}

TEST(DescriptorIoTest, FailuresSetErrno) {
    errno = 0;
    EXPECT_EQ(WriteToDescriptor(-1, "x", 1), -1);
    EXPECT_EQ(errno, EBADF);
    char byte;
    errno = 0;
    EXPECT_EQ(ReadFromDescriptor(-1, &byte, 1), -1);
    EXPECT_EQ(errno, EBADF);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    errno = 0;
    EXPECT_FALSE(RewindDescriptor(ends[0]));  // a pipe has no position
    EXPECT_EQ(errno, ESPIPE);
    close(ends[0]);
    close(ends[1]);
}
