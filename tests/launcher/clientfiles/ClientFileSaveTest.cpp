// What a client-file save leaves when it is cut short, and what the next start
// removes: real files in a temporary install folder.
#include "launcher/clientfiles/ClientFileSave.h"
#include "launcher/clientfiles/ClientFileWriter.h"
#include "libs/platform/FileSizeLimit.h"
#include "libs/files/FileSystem.h"

#include "support/TempDir.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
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

// A client file whose name has the temporary form is a client file: it stays,
// beside the leftovers of the file whose name it begins with. So does a
// leftover of another user, which this launcher cannot have made.
TEST_F(LeftoverSavesTest, ListedNamesAndOtherUsersFilesStay) {
    const std::vector<std::string> gone = {Put("data.pak.partial-Zz9Yy8"), Put("sub/a.partial-000000")};
    const std::vector<std::string> kept = {Put("data.pak"), Put("data.pak.partial-Ab12Cd"), Put("sub/a"),
                                           Put("sub/a.partial-Ab12Cd"), Put("sub/a.partial-Ab12Cd.partial-Qq1Ww2")};
    const std::vector<std::string> listed = {"data.pak", "data.pak.partial-Ab12Cd", "sub/a", "sub/a.partial-Ab12Cd",
                                             "sub/a.partial-Ab12Cd.partial-Qq1Ww2"};
    // Root may give a file away (as CI runs); elsewhere that part is left out.
    const std::string others = Put("data.pak.partial-Oo7Pp6");
    const bool givenAway = chown(others.c_str(), 65534, 65534) == 0;

    EXPECT_EQ(RemoveLeftoverClientFileSaves(install, listed), gone.size() + (givenAway ? 0 : 1));
    for (const std::string& path : gone)
        EXPECT_FALSE(PathExists(path)) << path;
    for (const std::string& path : kept)
        EXPECT_TRUE(IsFile(path)) << path;
    EXPECT_EQ(IsFile(others), givenAway);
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

// Names up to the system's limit of 255 bytes are saved; the temporary name is
// cut to fit (never inside a character), and what a kill leaves of it is known.
TEST_F(LeftoverSavesTest, NamesUpToTheLimitAreSavedAndTheirLeftoversKnown) {
    const std::string twoByte = "\xC3\xA9";  // one character, two bytes
    std::string acrossTheCut(239, 'a');
    while (acrossTheCut.size() < 253)
        acrossTheCut += twoByte;
    const std::vector<std::string> names = {std::string(240, 'n'), std::string(246, 'n') + ".pak",
                                            std::string(255, 'n'), acrossTheCut};
    ASSERT_TRUE(CreateDirectories(install));
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        const std::string pattern = ClientFileTemporaryPattern(install + "/" + name);
        const std::string temporary = pattern.substr(install.size() + 1);
        EXPECT_LE(temporary.size(), 255u);
        // The stem ends in a whole character: never in a lead byte without its rest.
        EXPECT_NE(static_cast<unsigned char>(temporary[temporary.size() - 16]) & 0xC0, 0xC0u) << "cut inside";
        const std::string bytes(70000, 'z');
        const ClientFileSaveResult saved = SaveClientFile(
            install + "/" + name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false);
        EXPECT_TRUE(saved.Saved()) << saved.error;
        std::string read;
        EXPECT_TRUE(ReadWholeFile(install + "/" + name, read) && read == bytes);

        const std::string leftover = temporary.substr(0, temporary.size() - 6) + "Ab12Cd";
        EXPECT_TRUE(IsClientFileTemporaryName(leftover, name));
        Put(leftover);
        EXPECT_EQ(RemoveLeftoverClientFileSaves(install, {name}), 1u);
        EXPECT_TRUE(IsFile(install + "/" + name));
    }
}

// Two launchers on one folder: a save the other is still writing is locked by
// it and stays; a leftover nobody holds goes.
TEST_F(LeftoverSavesTest, ASaveAnotherLauncherIsWritingStays) {
    ASSERT_TRUE(CreateDirectories(install));
    const std::string leftover = Put("world.pak.partial-Ab12Cd");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t other = fork();
    if (other == 0) {
        ClientFileWriter writer;
        const uint8_t half[] = {'h', 'a', 'l', 'f'};
        const bool open = writer.Open(install + "/world.pak", false).Saved() && writer.Write(half, 4).Saved();
        const char answer = open ? '1' : '0';
        [[maybe_unused]] const ssize_t told = write(ready[1], &answer, 1);
        pause();  // at work until killed
        _exit(0);
    }
    ASSERT_GT(other, 0);
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, '1');

    EXPECT_EQ(RemoveLeftoverClientFileSaves(install, {"world.pak"}), 1u);
    EXPECT_FALSE(PathExists(leftover));
    std::vector<std::string> saves;
    for (const auto& entry : std::filesystem::directory_iterator(install))
        saves.push_back(entry.path().filename());
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_TRUE(IsClientFileTemporaryName(saves[0], "world.pak"));

    // Killed, the other launcher holds nothing any more: the next start cleans.
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
    EXPECT_EQ(RemoveLeftoverClientFileSaves(install, {"world.pak"}), 1u);
    EXPECT_TRUE(std::filesystem::is_empty(install));
    close(ready[0]);
    close(ready[1]);
}

// Under a file-size limit (ulimit -f), with SIGXFSZ ignored as the launcher
// does, a save that outgrows it fails as a short write with EFBIG (the
// full-disk case); without that the process would die on the spot.
TEST_F(LeftoverSavesTest, FileSizeLimitIsAShortWrite) {
    ASSERT_TRUE(CreateDirectories(install));
    const auto saveUnderLimit = [&](bool ignoreSignal) {
        const pid_t child = fork();
        if (child == 0) {
            if (ignoreSignal)
                IgnoreFileSizeLimitSignal();
            const rlimit limit{16384, 16384};
            setrlimit(RLIMIT_FSIZE, &limit);
            const std::string bytes(100000, 'z');
            const ClientFileSaveResult saved = SaveClientFile(
                install + "/big.pak", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false);
            _exit(saved.code == FatalCode::ShortWrite && saved.error == EFBIG ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return status;
    };
    const int ignored = saveUnderLimit(true);
    EXPECT_TRUE(WIFEXITED(ignored) && WEXITSTATUS(ignored) == 0) << ignored;
    EXPECT_TRUE(std::filesystem::is_empty(install)) << "the temporary file stayed";
    const int defaulted = saveUnderLimit(false);
    EXPECT_TRUE(WIFSIGNALED(defaulted) && WTERMSIG(defaulted) == SIGXFSZ) << defaulted;
}

TEST_F(LeftoverSavesTest, MissingFoldersRemoveNothing) {
    EXPECT_EQ(RemoveLeftoverClientFileSaves(install, {"game", "data/world.pak"}), 0u);
}

}  // namespace

}  // namespace kv
