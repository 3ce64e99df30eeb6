/*
 * Tests ReadOnlyFile's life cycle. Open returns 0 or the errno it failed with, and Size is -1
 * while nothing is open. Read returns a byte count, 0 at the end, and -1 with EBADF once the file
 * is closed. A second Open replaces the first file.
 */
#include "libs/platform/ReadOnlyFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

TEST(ReadOnlyFileTest, ReadsAFileToItsEnd) {
    TempDir dir;
    const std::string bytes(10000, 'k');
    ASSERT_TRUE(WriteWholeFile(dir / "file", bytes));
    ReadOnlyFile file;
    EXPECT_FALSE(file.IsOpen());
    ASSERT_EQ(file.Open(dir / "file"), 0);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Size(), 10000);
    std::string read;
    char block[4096];
    // 10000 bytes take three reads of up to 4096 bytes (4096, 4096, 1808) before the 0 that ends
    // the loop.
    for (;;) {
        const int64_t got = file.Read(block, sizeof block);
        ASSERT_GE(got, 0);
        if (got == 0)
            break;
        read.append(block, static_cast<size_t>(got));
    }
    EXPECT_EQ(read, bytes);
    // Reading again past the end keeps returning 0 instead of an error.
    EXPECT_EQ(file.Read(block, sizeof block), 0);
}

TEST(ReadOnlyFileTest, AFailedOpenGivesItsError) {
    TempDir dir;
    ReadOnlyFile file;
    EXPECT_EQ(file.Open(dir / "missing"), ENOENT);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Size(), -1);
}

TEST(ReadOnlyFileTest, AClosedFileReadsNothing) {
    TempDir dir;
    ASSERT_TRUE(WriteWholeFile(dir / "file", "abc"));
    ReadOnlyFile file;
    ASSERT_EQ(file.Open(dir / "file"), 0);
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    char byte;
    errno = 0;
    EXPECT_EQ(file.Read(&byte, 1), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST(ReadOnlyFileTest, OpeningAgainClosesTheFirstFile) {
    TempDir dir;
    ASSERT_TRUE(WriteWholeFile(dir / "a", "a"));
    ASSERT_TRUE(WriteWholeFile(dir / "b", "bb"));
    ReadOnlyFile file;
    ASSERT_EQ(file.Open(dir / "a"), 0);
    ASSERT_EQ(file.Open(dir / "b"), 0);
    // Size 2 is b's size, so the second Open switched to the new file.
    EXPECT_EQ(file.Size(), 2);
}
