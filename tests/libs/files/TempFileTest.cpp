/*
 * Tests the temporary-file writer. A TempFile is created in the target's folder and written. It is
 * then either committed onto the target or deleted when it goes out of scope uncommitted.
 * WriteFileReplacing runs that sequence for a whole string. EntryCount counts the folder's entries
 * to prove no temporary file is left behind. The tests also check that a rewrite keeps the old
 * file's mode, owner and group, that a failed write or missing folder leaves the old content, and
 * that ErrorPair carries the failure's errno.
 */
#include "libs/files/TempFile.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "support/TempDir.h"

namespace kv {

namespace {

// Counts the names in folder other than "." and "..", which exposes leftover temporary files;
// folder must exist.
int EntryCount(const std::string& folder) {
    int count = 0;
    DIR* d = opendir(folder.c_str());
    while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            ++count;
    closedir(d);
    return count;
}

TEST(TempFileTest, ReplacesWholeFileAndLeavesNothingBehind) {
    TempDir dir;
    std::string path = dir / "data.cfg";
    ASSERT_TRUE(WriteWholeFile(path, "old"));
    ErrorPair pair;
    ASSERT_TRUE(WriteFileReplacing(path, "new content", &pair));
    std::string content;
    ASSERT_TRUE(ReadWholeFile(path, content));
    EXPECT_EQ(content, "new content");
    // Only the target remains: the temporary file did not survive the replacement.
    EXPECT_EQ(EntryCount(dir.Path()), 1);
}

// A rewrite changes the content, not who may read the file or whose it is;
// a new file is the player's alone.
TEST(TempFileTest, ReplacingKeepsTheOldFilesModeAndOwner) {
    TempDir dir;
    const std::string path = dir / "shared.list";
    ASSERT_TRUE(WriteFileReplacing(path, "new"));
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // A file created by WriteFileReplacing gets mode 0600, readable and writable by its owner
    // only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const bool root = geteuid() == 0;  // only root may give a file to another user
    // As root, the test can give the file to another user and group, which proves ownership
    // carries over. Otherwise it can only keep its own ids.
    const uid_t owner = root ? 65534 : geteuid();
    const gid_t group = root ? 65534 : getegid();
    // Each mode differs from 0600 in its group or other bits, so a rewrite that fell back to 0600
    // would fail every pass.
    for (const mode_t mode : {0644, 0640, 0604}) {
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        ASSERT_EQ(chown(path.c_str(), owner, group), 0);
        ASSERT_TRUE(WriteFileReplacing(path, "rewritten"));
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, mode);
        EXPECT_EQ(info.st_uid, owner);
        EXPECT_EQ(info.st_gid, group);
    }
    std::string content;
    ASSERT_TRUE(ReadWholeFile(path, content));
    EXPECT_EQ(content, "rewritten");
}

// Destroying a TempFile that was never committed deletes it, taking the folder from one entry back
// to zero.
TEST(TempFileTest, UncommittedFileIsRemoved) {
    TempDir dir;
    {
        TempFile file(dir / "x");
        ASSERT_TRUE(file.IsOpen());
        ASSERT_TRUE(file.WriteAll("partial"));
        EXPECT_EQ(EntryCount(dir.Path()), 1);
    }
    EXPECT_EQ(EntryCount(dir.Path()), 0);
}

TEST(TempFileTest, CommitWithoutReplaceKeepsExistingTarget) {
    TempDir dir;
    ASSERT_TRUE(WriteWholeFile(dir / "x", "first"));
    TempFile file(dir / "x");
    ASSERT_TRUE(file.WriteAll("second"));
    ErrorPair pair;
    // Commit with false refuses to replace an existing target and fails with EEXIST. It still
    // removes its own temporary file, leaving only the original.
    EXPECT_FALSE(file.Commit(false, &pair));
    EXPECT_EQ(pair.code, EEXIST);
    std::string content;
    ASSERT_TRUE(ReadWholeFile(dir / "x", content));
    EXPECT_EQ(content, "first");
    EXPECT_EQ(EntryCount(dir.Path()), 1);
}

// What follows the unique part of a caller's pattern stays, as a font file
// needs its extension.
TEST(TempFileTest, ACallersPatternKeepsItsExtension) {
    TempDir dir;
    {
        // The second argument is the name pattern. The six X's become a unique suffix, the ".otf"
        // after them stays, and the file is still created with mode 0600.
        TempFile file(dir / "font.otf", dir / "font-XXXXXX.otf");
        ASSERT_TRUE(file.IsOpen());
        // Strip the folder and its separator to leave the bare name. substr(5, 6) is then the six
        // characters after "font-".
        const std::string name = file.Path().substr(dir.Path().size() + 1);
        EXPECT_TRUE(name.starts_with("font-") && name.ends_with(".otf")) << name;
        EXPECT_TRUE(IsUniqueNameSuffix(name.substr(5, 6))) << name;
        struct stat info {};
        ASSERT_EQ(stat(file.Path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    EXPECT_EQ(EntryCount(dir.Path()), 0);
}

// A full disk while writing (a file-size limit here) keeps the old file.
TEST(TempFileTest, WriteFailureKeepsOldFile) {
    TempDir dir;
    std::string path = dir / "keep.cfg";
    ASSERT_TRUE(WriteWholeFile(path, "precious"));
    // The size limit is set in a child process, so the test runner is not affected. SIGXFSZ is
    // ignored so that going past 16 bytes makes the write fail with EFBIG instead of killing the
    // child. The exit status carries the result back.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{16, 16};
        setrlimit(RLIMIT_FSIZE, &limit);
        ErrorPair pair;
        bool written = WriteFileReplacing(path, std::string(4096, 'z'), &pair);
        _exit(!written && pair.code == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string content;
    ASSERT_TRUE(ReadWholeFile(path, content));
    EXPECT_EQ(content, "precious");
    // The old content and a single entry remain: the partly written temporary file was removed
    // after the failure.
    EXPECT_EQ(EntryCount(dir.Path()), 1);
}

TEST(TempFileTest, MissingFolderFails) {
    TempDir dir;
    ErrorPair pair;
    // A target inside folders that do not exist fails with ENOENT; no folders are created.
    EXPECT_FALSE(WriteFileReplacing(dir / "no/such/file", "x", &pair));
    EXPECT_EQ(pair.code, ENOENT);
}

}  // namespace

}  // namespace kv
