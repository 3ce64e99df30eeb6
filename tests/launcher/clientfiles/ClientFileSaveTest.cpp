// What a client-file save leaves when it is cut short, and what the next start
// removes: real files in a temporary install folder.
#include "launcher/clientfiles/ClientFileSave.h"
#include "libs/files/FileSystem.h"

#include "support/TempDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv {

namespace {

struct NameCase {
    const char* entry;
    const char* file;
    bool temporary;
};

const NameCase kNameCases[] = {
    {"world.pak.partial-AbC123", "world.pak", true},
    {"world.pak.partial-000000", "world.pak", true},
    {"world.pak.partial-AbC12", "world.pak", false},    // too short
    {"world.pak.partial-AbC1234", "world.pak", false},  // too long
    {"world.pak.partial-AbC.12", "world.pak", false},   // not a letter or digit
    {"world.pak.partial-AbC123", "world", false},       // another file's
    {"world.pak.partial-AbC123", "", false},
    {".world.pak.AbC123", "world.pak", false},  // the preferences' form
    {"world.pak", "world.pak", false},
    {"world.pak.partial", "world.pak", false},
};

TEST(ClientFileSaveTest, TemporaryNamesAreMatchedExactly) {
    for (const NameCase& name : kNameCases)
        EXPECT_EQ(IsClientFileTemporaryName(name.entry, name.file), name.temporary) << name.entry << " / " << name.file;
}

class LeftoverSavesTest : public ::testing::Test {
protected:
    std::string Put(const std::string& name, const std::string& bytes = "x") {
        const std::string path = install + "/" + name;
        EXPECT_TRUE(CreateDirectories(path.substr(0, path.rfind('/'))));
        EXPECT_TRUE(WriteWholeFile(path, bytes));
        return path;
    }

    TempDir dir;
    const std::string install = dir / "install";
};

TEST_F(LeftoverSavesTest, RemovesOnlyTemporariesOfTheClientFilesInTheirFolders) {
    const std::vector<std::string> gone = {Put("game.partial-Ab12Cd"), Put("game.partial-xxxxxx"),
                                           Put("data/world.pak.partial-Zz9Yy8"), Put("data/maps/a.map.partial-123456")};
    const std::vector<std::string> kept = {
        Put("game"),
        Put("data/world.pak"),
        Put("notes.txt.partial-Ab12Cd"),  // not a client file: the player's or the client's
        Put("world.pak.partial-Ab12Cd"),  // world.pak lives in data/, not here
        Put("data/game.partial-Ab12Cd"),  // nor does game live in data/
        Put("game.partial-Ab12Cd.txt"),
        Put("game.partial-Ab12C"),
        Put("other/game.partial-Ab12Cd")};

    EXPECT_EQ(RemoveLeftoverClientFileSaves(install, {"game", "data/world.pak", "data/maps/a.map", "../x", ""}),
              gone.size());
    for (const std::string& path : gone)
        EXPECT_FALSE(PathExists(path)) << path;
    for (const std::string& path : kept)
        EXPECT_TRUE(IsFile(path)) << path;
}

TEST_F(LeftoverSavesTest, NeverFollowsALink) {
    // A folder elsewhere, reached from the install folder only through links.
    const std::string elsewhere = dir / "elsewhere";
    ASSERT_TRUE(CreateDirectories(elsewhere));
    const std::string victim = elsewhere + "/world.pak.partial-Ab12Cd";
    ASSERT_TRUE(WriteWholeFile(victim, "player"));
    ASSERT_TRUE(CreateDirectories(install));
    ASSERT_EQ(symlink(elsewhere.c_str(), (install + "/data").c_str()), 0);
    // A link under a temporary name is left as it is, and so is what it names.
    const std::string target = dir / "target";
    ASSERT_TRUE(WriteWholeFile(target, "player"));
    ASSERT_EQ(symlink(target.c_str(), (install + "/game.partial-Ab12Cd").c_str()), 0);

    EXPECT_EQ(RemoveLeftoverClientFileSaves(install, {"data/world.pak", "game"}), 0u);
    EXPECT_TRUE(IsFile(victim));
    EXPECT_TRUE(IsFile(target));
    struct stat info {};
    EXPECT_EQ(lstat((install + "/game.partial-Ab12Cd").c_str(), &info), 0);

    // The install folder itself as a link is not entered either.
    const std::string linkedInstall = dir / "linked";
    ASSERT_EQ(symlink(elsewhere.c_str(), linkedInstall.c_str()), 0);
    EXPECT_EQ(RemoveLeftoverClientFileSaves(linkedInstall, {"world.pak"}), 0u);
    EXPECT_TRUE(IsFile(victim));
}

TEST_F(LeftoverSavesTest, MissingFoldersRemoveNothing) {
    EXPECT_EQ(RemoveLeftoverClientFileSaves(install, {"game", "data/world.pak"}), 0u);
}

}  // namespace

}  // namespace kv
