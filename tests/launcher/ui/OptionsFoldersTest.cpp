// The folder checks of the options dialog on real folders: what a pick probes
// and leaves behind, what OK creates, and the free-space rule.
#include "launcher/ui/OptionsFolders.h"

#include "libs/files/FileSystem.h"

#include "support/ChildExit.h"
#include "support/TempDir.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace kv {

namespace {

// Every name under the folder, as paths relative to it.
std::set<std::string> Tree(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.insert(entry.path().lexically_relative(folder).string());
    return names;
}

// A case's path: inside the folder, or as it stands after a leading "=".
std::string CasePath(const TempDir& dir, const std::string& path) {
    return path[0] == '=' ? path.substr(1) : dir / path;
}

// As another user when run as root, so that permissions count.
bool DropRights() {
    if (geteuid() != 0)
        return true;
    return setresgid(65534, 65534, 65534) == 0 && setresuid(65534, 65534, 65534) == 0;
}

struct ProbeCase {
    const char* name;
    std::function<void(const TempDir&)> arrange;
    const char* path;            // see CasePath
    ErrorPair error;             // the outcome
    const char* probed;          // the folder written to, inside the folder
    std::set<std::string> tree;  // what is left in the folder afterwards
};

class ProbeFolderTest : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeFolderTest, ProbesAndLeavesOnlyWhatWasThere) {
    const ProbeCase& c = GetParam();
    TempDir dir;
    c.arrange(dir);
    const std::string path = CasePath(dir, c.path);
    const FolderProbe probe = ProbeFolder(path);
    EXPECT_EQ(probe.error.code, c.error.code);
    EXPECT_EQ(probe.error.systemError, c.error.systemError);
    if (*c.probed) {
        EXPECT_EQ(probe.probed, dir / c.probed);
    }
    EXPECT_EQ(Tree(dir.Path()), c.tree);
}

void Nothing(const TempDir&) {}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProbeFolderTest,
    ::testing::Values(ProbeCase{"ExistingFolderStays",
                                [](const TempDir& d) { CreateDirectories(d / "games"); },
                                "games",
                                {},
                                "games",
                                {"games"}},
                      ProbeCase{"MissingWithParentIsCreatedAndRemoved", Nothing, "games", {}, "games", {}},
                      ProbeCase{"DeeplyMissingProbesTheHighestMissing", Nothing, "a/b/c", {}, "a", {}},
                      ProbeCase{"FolderWithFilesKeepsThem",
                                [](const TempDir& d) {
                                    CreateDirectories(d / "games");
                                    WriteWholeFile(d / "games/.corvell_launcher", "mine");
                                },
                                "games",
                                {},
                                "games",
                                {"games", "games/.corvell_launcher"}},
                      ProbeCase{"FileWhereAFolderShouldBe",
                                [](const TempDir& d) { WriteWholeFile(d / "games", "x"); },
                                "games",
                                ErrorPair{ENOTDIR, 0},
                                "games",
                                {"games"}},
                      // The folder cannot be made: the system's "path not found".
                      ProbeCase{"FileOnTheWayUp",
                                [](const TempDir& d) { WriteWholeFile(d / "games", "x"); },
                                "games/sub",
                                ErrorPair{0, 3},
                                "games/sub",
                                {"games"}},
                      ProbeCase{"NoAncestorIs22", Nothing, "=relative/nowhere", ErrorPair{EINVAL, 0}, "", {}},
                      ProbeCase{"LinkToAFolderIsProbedThroughIt",
                                [](const TempDir& d) {
                                    CreateDirectories(d / "real");
                                    symlink((d / "real").c_str(), (d / "link").c_str());
                                },
                                "link",
                                {},
                                "link",
                                {"link", "real"}}),
    CaseName());

// A link under the probe's name is neither followed nor removed: the file it
// points to keeps its bytes.
TEST(ProbeFolderLinks, ALinkInThePlaceOfTheProbeFileIsLeftAlone) {
    TempDir dir;
    ASSERT_TRUE(CreateDirectories(dir / "games"));
    ASSERT_TRUE(WriteWholeFile(dir / "outside", "keep"));
    ASSERT_EQ(symlink((dir / "outside").c_str(), (dir / "games/.corvell_launcher").c_str()), 0);
    EXPECT_FALSE(ProbeFolder(dir / "games").error.IsError());
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(dir / "outside", bytes));
    EXPECT_EQ(bytes, "keep");
    EXPECT_EQ(Tree(dir.Path()), (std::set<std::string>{"games", "games/.corvell_launcher", "outside"}));
}

TEST(ProbeFolderRights, UnwritableParentReportsAccessDenied) {
    TempDir dir;
    ASSERT_TRUE(CreateDirectories(dir / "locked"));
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod((dir / "locked").c_str(), 0555), 0);
    const int status = ExitStatusInChild([&] {
        if (!DropRights())
            return 10;
        const FolderProbe missing = ProbeFolder(dir / "locked/games");
        const FolderProbe existing = ProbeFolder(dir / "locked");
        // mkdir is a system call on the other platform: its text; the file open is a C runtime one.
        if (missing.error.systemError != 5 || missing.error.code != 0)
            return 11;
        if (existing.error.code != EACCES)
            return 12;
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Tree(dir.Path()), std::set<std::string>{"locked"});
}

struct PrepareCase {
    const char* name;
    std::function<void(const TempDir&)> arrange;
    const char* path;
    bool made;
    ErrorPair error;
};

class PrepareTargetFolderTest : public ::testing::TestWithParam<PrepareCase> {};

TEST_P(PrepareTargetFolderTest, MakesTheFolderOrSaysWhy) {
    const PrepareCase& c = GetParam();
    TempDir dir;
    c.arrange(dir);
    const std::string path = CasePath(dir, c.path);
    ErrorPair error;
    EXPECT_EQ(PrepareTargetFolder(path, error), c.made);
    EXPECT_EQ(error.code, c.error.code);
    EXPECT_EQ(error.systemError, c.error.systemError);
    EXPECT_EQ(IsDirectory(path), c.made);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrepareTargetFolderTest,
    ::testing::Values(
        PrepareCase{"Existing", [](const TempDir& d) { CreateDirectories(d / "games"); }, "games", true, {}},
        PrepareCase{"ParentExists", Nothing, "games", true, {}},
        PrepareCase{"SeveralMissing", Nothing, "a/b/c", true, {}},
        PrepareCase{"NoAncestor", Nothing, "=relative/nowhere", false, ErrorPair{EINVAL, 0}},
        PrepareCase{"FileInItsPlace", [](const TempDir& d) { WriteWholeFile(d / "games", "x"); }, "games", false,
                    ErrorPair{ENOTDIR, 0}}),
    CaseName());

TEST(SameFolderPathTest, ComparesBytesExactlyTrailingSlashAside) {
    struct {
        const char* left;
        const char* right;
        bool same;
    } cases[] = {
        {"/home/p/Games", "/home/p/Games", true},
        {"/home/p/Games", "/home/p/Games/", true},
        {"/home/p/Games", "/home/p/games", false},
        {"/home/p/Games", "/home/p/Game", false},
        {"/", "/", true},
        {"", "", true},
        {"/a", "/a//", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SameFolderPath(c.left, c.right), c.same) << c.left << " | " << c.right;
}

TEST(VolumeSpaceTest, RoomCountsOnlyOnAnotherVolume) {
    // Folders under "/a" are on volume 1, under "/b" on volume 2, with 100 bytes free there.
    VolumeSpace space{[](const std::string& path) { return path.rfind("/a", 0) == 0 ? 1u : 2u; },
                      [](const std::string&) { return uint64_t{100}; }};
    struct {
        const char* from;
        const char* to;
        uint64_t reported;
        bool room;
    } cases[] = {
        {"/a/old", "/a/new", 1'000'000, true},  // the same volume, whatever the size
        {"/a/old", "/b/new", 100, true},
        {"/a/old", "/b/new", 101, false},
        {"/a/old", "/b/new", 0, true},  // nothing reported yet
    };
    for (const auto& c : cases)
        EXPECT_EQ(space.HasRoom(c.from, c.to, c.reported), c.room) << c.from << " -> " << c.to << " " << c.reported;
}

}  // namespace

// A folder the preferences could not store is refused before anything is
// made: by the pick's probe and by the folder made at OK alike. A relative
// path would be made below the launcher's working folder, however it exists.
TEST(RefuseFolderTest, RefusesWhatCannotBeStoredAndMakesNothing) {
    TempDir dir;
    ASSERT_TRUE(CreateDirectories(dir / "work/relative"));
    const std::string before = std::filesystem::current_path();
    std::filesystem::current_path(dir / "work");
    const struct {
        std::string path;
        ErrorPair error;
    } cases[] = {
        {dir / "line\nfeed", ErrorPair::System(123)},
        {dir / "carriage\rreturn", ErrorPair::System(123)},
        {dir / "tab\there", ErrorPair::System(123)},
        {dir / "delete\x7f", ErrorPair::System(123)},
        {"relative", ErrorPair::FromErrno(EINVAL)},
        {"relative/new", ErrorPair::FromErrno(EINVAL)},
        {"", ErrorPair::FromErrno(EINVAL)},
        {dir / std::string(4100, 'x'), ErrorPair::System(206)},
        {dir / "fine", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 80));
        const ErrorPair refused = RefuseFolder(c.path);
        EXPECT_EQ(refused.code, c.error.code);
        EXPECT_EQ(refused.systemError, c.error.systemError);
        if (!c.error.IsError())
            continue;
        EXPECT_EQ(ProbeFolder(c.path).error.systemError, c.error.systemError);
        ErrorPair pair;
        EXPECT_FALSE(PrepareTargetFolder(c.path, pair));
        EXPECT_EQ(pair.code, c.error.code);
    }
    std::filesystem::current_path(before);
    EXPECT_EQ(Tree(dir / "work"), (std::set<std::string>{"relative"})) << "nothing made below the working folder";
    EXPECT_EQ(Tree(dir.Path()), (std::set<std::string>{"work", "work/relative"}));
}

}  // namespace kv
