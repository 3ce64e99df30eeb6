/*
 * Tests File, which owns one descriptor for a path and closes it when destroyed. The open-flag
 * constants choose between read-only, read-write, create-truncate and reopen. Opening fails at
 * once for anything but a regular file, and creating or truncating never follows a symbolic link.
 * Unlike the file-system helpers, failures here put the errno in the code half and leave
 * systemError at 0. The read, write, seek and size calls report through the same optional
 * ErrorPair.
 */
#include "libs/files/File.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "support/TempDir.h"

namespace kv {

namespace {

TEST(FileTest, OpensReadsAndClosesOnItsOwn) {
    TempDir dir;
    std::string path = dir / "a.bin";
    ASSERT_TRUE(WriteWholeFile(path, "hello"));
    int descriptor;
    {
        // Starting from {7, 7} shows that a successful open clears the pair.
        ErrorPair pair{7, 7};
        File file(path, kOpenReadOnly, &pair);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_FALSE(pair.IsError());
        EXPECT_EQ(file.path, path);
        EXPECT_TRUE(fcntl(file.descriptor, F_GETFD) & FD_CLOEXEC);
        // The descriptor is close-on-exec and in blocking mode.
        EXPECT_FALSE(fcntl(file.descriptor, F_GETFL) & O_NONBLOCK);
        char bytes[8];
        EXPECT_EQ(read(file.descriptor, bytes, sizeof bytes), 5);
        descriptor = file.descriptor;
    }
    // Once the File is gone its descriptor number is invalid, so F_GETFD fails.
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
    // Create-truncate empties a file that already exists.
    EXPECT_EQ(info.st_size, 0);

    File created(dir / "fresh.bin", kOpenCreateTruncate);
    ASSERT_TRUE(created.IsOpen());
    ASSERT_EQ(fstat(created.descriptor, &info), 0);
    // A newly created file gets no group or other permission bits.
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
        {fifo, kOpenReadOnly, EINVAL}, {fifo, kOpenCreateTruncate, EINVAL},   {folder, kOpenReadOnly, EISDIR},
        {folder, kOpenReOpen, EISDIR}, {"/dev/null", kOpenReadWrite, EINVAL},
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
        // Both creating flags fail with ELOOP on the link, and the victim keeps its content.
        EXPECT_EQ(pair.code, ELOOP);
    }
    std::string content;
    ASSERT_TRUE(ReadWholeFile(victim, content));
    EXPECT_EQ(content, "keep me");
    // Reading through a link is fine.
    File reader(link, kOpenReadOnly);
    EXPECT_TRUE(reader.IsOpen());
}

// What a probe of a folder does: write, go back to the start, read it again.
TEST(FileTest, WritesSeeksAndReadsBack) {
    TempDir dir;
    ErrorPair pair;
    File file(dir / "probe", kOpenCreateTruncate, &pair);
    ASSERT_TRUE(file.IsOpen());
    const std::string text(70000, 'p');
    ASSERT_TRUE(file.WriteAll(text, &pair));
    int64_t size = 0;
    ASSERT_TRUE(file.Size(size, &pair));
    EXPECT_EQ(size, 70000);
    ASSERT_TRUE(file.Seek(0, &pair));
    std::string back(text.size(), '\0');
    int64_t got = 0;
    // Read may return less than asked, so the loop adds up the counts until Read returns 0 at the
    // end or a negative value on error.
    for (int64_t count; (count = file.Read(back.data() + got, back.size() - got, &pair)) > 0;)
        got += count;
    EXPECT_EQ(got, 70000);
    EXPECT_EQ(back, text);
    EXPECT_EQ(file.Read(back.data(), 1, &pair), 0);  // at the end
    EXPECT_FALSE(pair.IsError());
}

TEST(FileTest, FailedReadWriteAndSeekGiveErrno) {
    TempDir dir;
    ASSERT_TRUE(WriteWholeFile(dir / "ro", "data"));
    File readOnly(dir / "ro", kOpenReadOnly);
    // A default-constructed File holds no descriptor, which is where the EBADF cases come from.
    File closed;
    char byte = 0;
    int64_t size = 0;
    const struct {
        const char* call;
        std::function<bool(ErrorPair*)> run;
        int expectedErrno;
    } cases[] = {
        {"write to a file opened for reading", [&](ErrorPair* p) { return readOnly.WriteAll("x", p); }, EBADF},
        {"read when closed", [&](ErrorPair* p) { return closed.Read(&byte, 1, p) >= 0; }, EBADF},
        {"seek when closed", [&](ErrorPair* p) { return closed.Seek(0, p); }, EBADF},
        {"size when closed", [&](ErrorPair* p) { return closed.Size(size, p); }, EBADF},
        {"seek before the start", [&](ErrorPair* p) { return readOnly.Seek(-1, p); }, EINVAL},
    };
    for (const auto& c : cases) {
        ErrorPair pair;
        EXPECT_FALSE(c.run(&pair)) << c.call;
        EXPECT_EQ(pair.code, c.expectedErrno) << c.call;
        EXPECT_EQ(pair.systemError, 0) << c.call;
    }
}

TEST(FileTest, OpenReopensOwnPathWithoutTruncating) {
    TempDir dir;
    File file(dir / "re.bin", kOpenReadOnly);
    // The file does not exist yet, so the read-only constructor fails.
    EXPECT_FALSE(file.IsOpen());
    ErrorPair pair;
    // Open() with no flags created the missing file and gave a writable descriptor, as the write
    // below shows.
    ASSERT_TRUE(file.Open(&pair));
    EXPECT_FALSE(pair.IsError());
    ASSERT_EQ(write(file.descriptor, "abc", 3), 3);
    // Opening the same path again keeps the three bytes, so Open() does not truncate.
    ASSERT_TRUE(file.Open());
    struct stat info {};
    ASSERT_EQ(fstat(file.descriptor, &info), 0);
    EXPECT_EQ(info.st_size, 3);
    EXPECT_TRUE(file.Close());
    // Close reports success and marks the File as closed by setting the descriptor to -1.
    EXPECT_EQ(file.descriptor, -1);
}

}  // namespace

}  // namespace kv
