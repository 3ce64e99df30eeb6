#include "libs/files/File.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "support/TempDir.h"

namespace {

TEST(FileTest, OpensReadsAndClosesOnItsOwn) {
    TempDir dir;
    std::string path = dir / "a.bin";
    ASSERT_TRUE(WriteWholeFile(path, "hello"));
    int descriptor;
    {
        ErrorPair pair{7, 7};
        File file(path, kOpenReadOnly, &pair);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_FALSE(pair.IsError());
        EXPECT_EQ(file.path, path);
        EXPECT_TRUE(fcntl(file.descriptor, F_GETFD) & FD_CLOEXEC);
        EXPECT_FALSE(fcntl(file.descriptor, F_GETFL) & O_NONBLOCK);
        char bytes[8];
        EXPECT_EQ(read(file.descriptor, bytes, sizeof bytes), 5);
        descriptor = file.descriptor;
    }
    EXPECT_EQ(fcntl(descriptor, F_GETFD), -1);  // closed with the record
}

TEST(FileTest, MissingFileGivesErrnoInCodeHalf) {
    TempDir dir;
    ErrorPair pair;
    File file(dir / "missing", kOpenReadOnly, &pair);
    EXPECT_EQ(file.descriptor, -1);
    EXPECT_EQ(pair.code, ENOENT);
    EXPECT_EQ(pair.systemError, 0);
}

TEST(FileTest, CreateTruncateMakesOwnerOnlyFileAndEmptiesOldOne) {
    TempDir dir;
    std::string path = dir / "new.bin";
    ASSERT_TRUE(WriteWholeFile(path, "old content"));
    File file(path, kOpenCreateTruncate);
    ASSERT_TRUE(file.IsOpen());
    struct stat info {};
    ASSERT_EQ(fstat(file.descriptor, &info), 0);
    EXPECT_EQ(info.st_size, 0);

    File created(dir / "fresh.bin", kOpenCreateTruncate);
    ASSERT_TRUE(created.IsOpen());
    ASSERT_EQ(fstat(created.descriptor, &info), 0);
    EXPECT_EQ(info.st_mode & 0077, 0u);
}

// Anything but a regular file fails at once, never blocking in open.
TEST(FileTest, SomethingThatIsNotARegularFileIsAnError) {
    TempDir dir;
    std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string folder = dir / "folder";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const struct {
        std::string path;
        int flags;
        int expectedErrno;
    } cases[] = {
        {fifo, kOpenReadOnly, EINVAL},     {fifo, kOpenCreateTruncate, EINVAL},
        {folder, kOpenReadOnly, EISDIR},   {folder, kOpenReOpen, EISDIR},
        {"/dev/null", kOpenReadWrite, EINVAL},
    };
    for (const auto& c : cases) {
        ErrorPair pair;
        File file(c.path, c.flags, &pair);
        EXPECT_EQ(file.descriptor, -1) << c.path;
        EXPECT_EQ(pair.code, c.expectedErrno) << c.path;
    }
}

TEST(FileTest, CreatingOrTruncatingNeverFollowsALink) {
    TempDir dir;
    std::string victim = dir / "victim";
    ASSERT_TRUE(WriteWholeFile(victim, "keep me"));
    std::string link = dir / "link";
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    for (int flags : {kOpenCreateTruncate, kOpenReOpen}) {
        ErrorPair pair;
        File file(link, flags, &pair);
        EXPECT_EQ(file.descriptor, -1);
        EXPECT_EQ(pair.code, ELOOP);
    }
    std::string content;
    ASSERT_TRUE(ReadWholeFile(victim, content));
    EXPECT_EQ(content, "keep me");
    // Reading through a link is fine.
    File reader(link, kOpenReadOnly);
    EXPECT_TRUE(reader.IsOpen());
}

TEST(FileTest, OpenReopensOwnPathWithoutTruncating) {
    TempDir dir;
    File file(dir / "re.bin", kOpenReadOnly);
    EXPECT_FALSE(file.IsOpen());
    ErrorPair pair;
    ASSERT_TRUE(file.Open(&pair));
    EXPECT_FALSE(pair.IsError());
    ASSERT_EQ(write(file.descriptor, "abc", 3), 3);
    ASSERT_TRUE(file.Open());
    struct stat info {};
    ASSERT_EQ(fstat(file.descriptor, &info), 0);
    EXPECT_EQ(info.st_size, 3);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(file.descriptor, -1);
}

}  // namespace
