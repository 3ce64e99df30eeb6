/*
 * Tests the file-system helpers against real paths made under a TempDir that is removed
 * afterwards. Failures are reported through an optional ErrorPair whose code half stays 0 while
 * systemError carries the failure. The same values recur across calls: 183 matches what
 * SystemFromErrno gives for EEXIST. Helpers such as ModeOf and Content use EXPECT instead of
 * ASSERT, so a bad path is reported while the test keeps going.
 */
#include "libs/files/FileSystem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "libs/files/Path.h"
#include "support/TempDir.h"

namespace kv {

namespace {

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode;
}

std::string Content(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(path, bytes)) << path;
    return bytes;
}

TEST(FileSystemTest, TellsFilesFromFolders) {
    TempDir dir;
    std::string file = dir / "f";
    ASSERT_TRUE(WriteWholeFile(file, "x"));
    std::string link = dir / "link-to-dir";
    // A link to the temporary folder, used to check that queries follow links.
    ASSERT_EQ(symlink(dir.Path().c_str(), link.c_str()), 0);
    const struct {
        std::string path;
        bool exists, isFile, isDirectory;
    } cases[] = {
        {file, true, true, false},        {dir.Path(), true, false, true},        {link, true, false, true},
        {"/dev/null", true, true, false}, {dir / "missing", false, false, false}, {"", false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PathExists(c.path), c.exists) << c.path;
        EXPECT_EQ(IsFile(c.path), c.isFile) << c.path;
        EXPECT_EQ(IsDirectory(c.path), c.isDirectory) << c.path;
    }
}

TEST(FileSystemTest, CreateDirectoriesCases) {
    TempDir dir;
    ASSERT_TRUE(WriteWholeFile(dir / "file", "x"));
    const struct {
        const char* name;
        std::string path;
        bool result;
        bool isDirectory;
        int32_t systemError;
    } cases[] = {
        {"one level", dir / "a", true, true, 0},
        {"a chain", dir / "b/c/d/e", true, true, 0},
        {"trailing slash", dir / "t/u/", true, true, 0},
        {"existing folder", dir.Path(), true, true, 0},
        {"existing file is left alone", dir / "file", true, false, 0},
        {"below a file", dir / "file/sub", false, false, 3},
        {"relative name without parent", "kv-no-parent-folder", false, false, 0},
    };
    for (const auto& c : cases) {
        // Starting from {1, 1} shows that every call overwrites both halves, on success as well as
        // on failure.
        ErrorPair pair{1, 1};
        EXPECT_EQ(CreateDirectories(c.path, &pair), c.result) << c.name;
        EXPECT_EQ(IsDirectory(c.path), c.isDirectory) << c.name;
        EXPECT_EQ(pair.code, 0) << c.name;
        EXPECT_EQ(pair.systemError, c.systemError) << c.name;
    }
    EXPECT_EQ(Content(dir / "file"), "x");
}

TEST(FileSystemTest, FoldersAreNeverWritableByEveryone) {
    TempDir dir;
    // With the umask cleared, the modes come only from what the calls request. Restoring the umask
    // before the ASSERT means a failure cannot leave it at 0 for later tests.
    mode_t old = umask(0);
    bool made = CreateDirectories(dir / "x/y", nullptr) && CreateDirectoryForEveryone(dir / "z");
    umask(old);
    ASSERT_TRUE(made);
    for (const char* name : {"x", "x/y", "z"}) {
        mode_t mode = ModeOf(dir / name);
        // Even the folder "for everyone" comes out 0755, with no write bit for group or others.
        EXPECT_EQ(mode & 0777, 0755u) << name;
    }
}

TEST(FileSystemTest, CreateDirectoryForEveryoneReportsFailure) {
    TempDir dir;
    ErrorPair pair;
    // An existing folder counts as success.
    EXPECT_TRUE(CreateDirectoryForEveryone(dir.Path(), &pair));
    EXPECT_FALSE(CreateDirectoryForEveryone(dir / "missing/child", &pair));
    EXPECT_EQ(pair.code, 0);
    // Missing parents are not created here, unlike with CreateDirectories.
    EXPECT_EQ(pair.systemError, 2);
}

TEST(FileSystemTest, RemoveFileRefusesFolders) {
    TempDir dir;
    std::string folder = dir / "folder";
    ASSERT_TRUE(CreateDirectoryForEveryone(folder));
    ErrorPair pair;
    EXPECT_FALSE(RemoveFile(folder, &pair));
    EXPECT_EQ(pair.code, 0);
    // The call refuses a folder with its own value, and the folder is not touched.
    EXPECT_EQ(pair.systemError, 1006);
    EXPECT_TRUE(IsDirectory(folder));

    std::string file = dir / "file";
    ASSERT_TRUE(WriteWholeFile(file, "x"));
    ErrorPair untouched{5, 6};
    EXPECT_TRUE(RemoveFile(file, &untouched));
    EXPECT_FALSE(PathExists(file));
    EXPECT_EQ(untouched.code, 5);  // success leaves the pair as it was
}

TEST(FileSystemTest, RemoveEmptyDirectoryRemovesOnlyEmptyFolders) {
    TempDir dir;
    std::string full = dir / "full";
    ASSERT_TRUE(CreateDirectories(full + "/inner"));
    ASSERT_TRUE(WriteWholeFile(full + "/file", "x"));
    const struct {
        std::string path;
        bool removed;
    } cases[] = {
        {full, false},            // holds a file and a folder
        {full + "/inner", true},  // empty
        {full + "/file", false},  // not a folder
        {dir / "missing", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemoveEmptyDirectory(c.path), c.removed) << c.path;
    EXPECT_TRUE(IsFile(full + "/file"));
    EXPECT_FALSE(PathExists(full + "/inner"));
}

TEST(FileSystemTest, MoveNeverReplacesAnExistingTarget) {
    TempDir dir;
    ASSERT_TRUE(WriteWholeFile(dir / "src", "source"));
    ASSERT_TRUE(WriteWholeFile(dir / "dst", "target"));
    ASSERT_TRUE(CreateDirectories(dir / "srcdir/inner"));
    ASSERT_TRUE(CreateDirectories(dir / "dstdir"));
    const struct {
        const char* source;
        const char* target;
    } cases[] = {
        {"src", "dst"},
        {"src", "dstdir"},
        {"srcdir", "dstdir"},
        {"srcdir", "dst"},
    };
    for (const auto& c : cases) {
        ErrorPair pair;
        EXPECT_FALSE(MovePath(dir / c.source, dir / c.target, &pair)) << c.source << " -> " << c.target;
        EXPECT_EQ(pair.code, 0);
        EXPECT_EQ(pair.systemError, 183);
    }
    // After the failed moves, every source and target still has its old content.
    EXPECT_EQ(Content(dir / "src"), "source");
    EXPECT_EQ(Content(dir / "dst"), "target");
    EXPECT_TRUE(IsDirectory(dir / "srcdir/inner"));
}

TEST(FileSystemTest, MoveMovesFilesAndFolders) {
    TempDir dir;
    ASSERT_TRUE(WriteWholeFile(dir / "src", "source"));
    ASSERT_TRUE(CreateDirectories(dir / "folder/inner"));
    // The {1, 1} start shows that a successful move clears the pair.
    ErrorPair pair{1, 1};
    ASSERT_TRUE(MovePath(dir / "src", dir / "moved", &pair));
    EXPECT_FALSE(pair.IsError());
    EXPECT_EQ(Content(dir / "moved"), "source");
    EXPECT_FALSE(PathExists(dir / "src"));
    ASSERT_TRUE(MovePath(dir / "folder", dir / "renamed"));
    EXPECT_TRUE(IsDirectory(dir / "renamed/inner"));

    EXPECT_FALSE(MovePath(dir / "missing", dir / "other", &pair));
    // A missing source gives 2, the same value as a missing parent in CreateDirectoryForEveryone.
    EXPECT_EQ(pair.systemError, 2);
}

TEST(FileSystemTest, MoveAcrossFileSystemsCopiesFilesButNotFolders) {
    TempDir dir;
    const std::string other = "/dev/shm";
    // /dev/shm serves as the second file system. The test skips if it is absent or shares the
    // temporary folder's volume id.
    if (!IsDirectory(other) || VolumeId(other) == VolumeId(dir.Path()))
        GTEST_SKIP() << "no second file system here";
    // The pid in the name keeps parallel runs from sharing a target outside the TempDir.
    std::string target = other + "/kv-move-" + std::to_string(getpid());
    ASSERT_TRUE(WriteWholeFile(dir / "src", "across"));
    ASSERT_TRUE(MovePath(dir / "src", target));
    EXPECT_EQ(Content(target), "across");
    // Across file systems the file is copied, and the source is then removed as in a rename.
    EXPECT_FALSE(PathExists(dir / "src"));

    ASSERT_TRUE(WriteWholeFile(dir / "again", "x"));
    ErrorPair pair;
    EXPECT_FALSE(MovePath(dir / "again", target, &pair));  // still never replaces
    EXPECT_EQ(pair.systemError, 183);
    EXPECT_EQ(Content(target), "across");
    // The target lies outside the TempDir, so it must be removed by hand.
    unlink(target.c_str());

    ASSERT_TRUE(CreateDirectories(dir / "folder"));
    EXPECT_FALSE(MovePath(dir / "folder", target, &pair));
    // A folder cannot move across file systems. It fails with 17, and the folder stays where it
    // was.
    EXPECT_EQ(pair.systemError, 17);
    EXPECT_TRUE(IsDirectory(dir / "folder"));
}

TEST(FileSystemTest, CopyReplacesTargetAndKeepsPermissions) {
    TempDir dir;
    std::string source = dir / "tool";
    ASSERT_TRUE(WriteWholeFile(source, std::string(200000, 'c')));
    ASSERT_EQ(chmod(source.c_str(), 0750), 0);
    ASSERT_TRUE(WriteWholeFile(dir / "copy", "old"));
    // Copying overwrites the existing target, which moving never does.
    EXPECT_TRUE(CopyPath(source, dir / "copy"));
    EXPECT_EQ(Content(dir / "copy"), std::string(200000, 'c'));
    EXPECT_EQ(ModeOf(dir / "copy") & 0777, 0750u);
    EXPECT_FALSE(CopyPath(dir / "missing", dir / "copy2"));
    EXPECT_FALSE(CopyPath(dir.Path(), dir / "copy3"));
    // Failed copies, whether from a missing source or a folder, leave no target behind.
    EXPECT_FALSE(PathExists(dir / "copy2"));
    EXPECT_FALSE(PathExists(dir / "copy3"));
}

TEST(FileSystemTest, VolumeIdWalksUpToAnExistingFolder) {
    TempDir dir;
    uint32_t id = VolumeId(dir.Path());
    EXPECT_NE(id, 0u);
    // A path that does not exist yet takes the id of its nearest existing ancestor.
    EXPECT_EQ(VolumeId(dir / "not/yet/there"), id);
    EXPECT_EQ(VolumeId("/no-such-root-folder/x"), VolumeId("/"));
    if (IsDirectory("/proc")) {
        // /proc is its own file system, so its id must differ from the root's.
        EXPECT_NE(VolumeId("/proc/self"), VolumeId("/"));
    }
    EXPECT_EQ(NearestExistingPath(dir / "a/b"), dir.Path());
    // A relative path with no existing ancestor falls back to ".".
    EXPECT_EQ(NearestExistingPath("no-such-relative/x"), ".");
}

}  // namespace

}  // namespace kv
