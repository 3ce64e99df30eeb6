/*
 * Runs RegisterUrlSchemes against a temporary home with its own XDG data and config folders, then
 * checks the desktop entry and mimeapps.list it writes. The GLib tool gio, run with HOME and the
 * XDG variables pointed at that home, confirms the entry is the default handler for both schemes
 * and that opening a link runs the launcher with the link as one argument. Other tests check by
 * inode that unchanged files are not rewritten, that a symlinked list is written through, that
 * permission bits are kept, and that unsafe paths or a folder in the list's place register
 * nothing.
 */
#include "launcher/steam/UrlProtocols.h"

#include "launcher/steam/DesktopEntry.h"
#include "support/LauncherProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace kv {

namespace {

namespace fs = std::filesystem;

// A player's home with its own XDG folders, and the desktop's tools run in it.
class UrlProtocolsTest : public ::testing::Test {
protected:
    std::string DataHome() const { return home / "data"; }
    std::string ConfigHome() const { return home / "config"; }
    std::string EntryPath() const { return DataHome() + "/applications/" + kDesktopEntryName; }
    std::string ListPath() const { return ConfigHome() + "/mimeapps.list"; }
    std::string Read(const std::string& path) const {
        std::string text;
        ReadWholeFile(path, text);
        return text;
    }
    // lstat reports the link itself, not its target; 0 means the path is absent. A rewrite that
    // replaces the file gives it a new inode.
    static ino_t Inode(const std::string& path) {
        struct stat status {};
        return ::lstat(path.c_str(), &status) == 0 ? status.st_ino : 0;
    }
    // A desktop tool with HOME and the XDG folders of this home.
    int Desktop(const std::string& command, std::string* output = nullptr) const {
        // The session bus variable is removed and the system XDG folders point at a path that does
        // not exist, so only this home's entry and list can decide what gio reports. Each value is
        // wrapped in single quotes, so the home path must not contain one.
        const std::string environment = "env -u DBUS_SESSION_BUS_ADDRESS HOME='" + home.Path() + "' XDG_DATA_HOME='" +
                                        DataHome() + "' XDG_CONFIG_HOME='" + ConfigHome() + "' XDG_DATA_DIRS='" +
                                        (home / "none") + "' XDG_CONFIG_DIRS='" + (home / "none") + "' ";
        // timeout bounds a tool that hangs, and 2>&1 puts its errors into the output shown on
        // failure.
        return RunCommand("timeout 20 " + environment + command + " 2>&1", output);
    }

    TempDir home;
};

TEST_F(UrlProtocolsTest, WritesTheEntryAndTheDefaultsThatTheDesktopFollows) {
    // The desktop passes over an entry whose program does not exist.
    const std::string program = home / "kelvane-launcher";
    // The program has to exist and be executable; a shell script that does nothing is enough.
    ASSERT_TRUE(WriteWholeFile(program, "#!/bin/sh\n"));
    fs::permissions(program, fs::perms::owner_all);
    ASSERT_TRUE(RegisterUrlSchemes(program, DataHome(), ConfigHome()));
    EXPECT_EQ(Read(EntryPath()), DesktopEntryText(program));
    for (const char* scheme : {"kv-launch", "kv-launchs"}) {
        std::string output;
        // gio prints the type between curly quotes, so the expected text uses the same characters.
        EXPECT_EQ(Desktop(std::string("gio mime x-scheme-handler/") + scheme, &output), 0) << output;
        EXPECT_NE(output.find("Default application for “x-scheme-handler/" + std::string(scheme) +
                              "”: kelvane-launcher.desktop"),
                  std::string::npos)
            << output;
    }
}

// Registering twice with the same path must leave both inodes as they were, showing neither file
// was replaced.
TEST_F(UrlProtocolsTest, WritesNothingWhenNothingChanges) {
    ASSERT_TRUE(RegisterUrlSchemes("/opt/kelvane/kelvane-launcher", DataHome(), ConfigHome()));
    const ino_t entry = Inode(EntryPath());
    const ino_t list = Inode(ListPath());
    ASSERT_TRUE(RegisterUrlSchemes("/opt/kelvane/kelvane-launcher", DataHome(), ConfigHome()));
    EXPECT_EQ(Inode(EntryPath()), entry);
    EXPECT_EQ(Inode(ListPath()), list);
    // A moved launcher rewrites its entry, and only that.
    ASSERT_TRUE(RegisterUrlSchemes("/opt/moved/kelvane-launcher", DataHome(), ConfigHome()));
    EXPECT_NE(Inode(EntryPath()), entry);
    EXPECT_EQ(Inode(ListPath()), list);
    EXPECT_EQ(Read(EntryPath()), DesktopEntryText("/opt/moved/kelvane-launcher"));
    std::vector<std::string> names;
    // The applications folder must hold only the entry, so no temporary file survives a write.
    for (const auto& item : fs::directory_iterator(DataHome() + "/applications"))
        names.push_back(item.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{kDesktopEntryName});  // no temporary file left
}

// The list is a symlink to a file elsewhere; after registering, the link is still a link and its
// target holds the merged text.
TEST_F(UrlProtocolsTest, KeepsTheOtherLinesAndWritesThroughALink) {
    fs::create_directories(ConfigHome());
    const std::string real = home / "dotfiles-mimeapps.list";
    ASSERT_TRUE(WriteWholeFile(real, "[Default Applications]\ntext/html=firefox.desktop\n"));
    fs::create_symlink(real, ListPath());
    ASSERT_TRUE(RegisterUrlSchemes("/opt/kelvane/kelvane-launcher", DataHome(), ConfigHome()));
    EXPECT_TRUE(fs::is_symlink(ListPath()));
    EXPECT_EQ(Read(real), "[Default Applications]\ntext/html=firefox.desktop\n"
                          "x-scheme-handler/kv-launch=kelvane-launcher.desktop;\n"
                          "x-scheme-handler/kv-launchs=kelvane-launcher.desktop;\n");
}

// The desktop's list is the player's, shared by every program: registering
// adds our lines and keeps its permission bits.
TEST_F(UrlProtocolsTest, RewritingTheListKeepsItsPermissions) {
    fs::create_directories(ConfigHome());
    ASSERT_TRUE(WriteWholeFile(ListPath(), "[Default Applications]\ntext/html=firefox.desktop\n"));
    // The mode is set to 0644 before registering and compared through stat, which follows any
    // link, with only the permission bits kept.
    ASSERT_EQ(::chmod(ListPath().c_str(), 0644), 0);
    ASSERT_TRUE(RegisterUrlSchemes("/opt/kelvane/kelvane-launcher", DataHome(), ConfigHome()));
    struct stat status {};
    ASSERT_EQ(::stat(ListPath().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    EXPECT_NE(Read(ListPath()).find("x-scheme-handler/kv-launchs=kelvane-launcher.desktop;"), std::string::npos);
}

// A path with a field code, one with a newline that would add its own Exec line, and a relative
// path are all refused before anything is written.
TEST_F(UrlProtocolsTest, RegistersNothingItCannotWriteSafely) {
    // A path the desktop would misread, a relative one, and a folder where the list should be.
    EXPECT_FALSE(RegisterUrlSchemes("/opt/100%/kelvane-launcher", DataHome(), ConfigHome()));
    EXPECT_FALSE(RegisterUrlSchemes("/opt/a\nExec=/bin/evil/kelvane-launcher", DataHome(), ConfigHome()));
    EXPECT_FALSE(RegisterUrlSchemes("kelvane-launcher", DataHome(), ConfigHome()));
    EXPECT_FALSE(fs::exists(EntryPath()));
    // With a folder where the list should be, registration fails and the entry is not left behind
    // either.
    fs::create_directories(ListPath());
    EXPECT_FALSE(RegisterUrlSchemes("/opt/kelvane/kelvane-launcher", DataHome(), ConfigHome()));
    EXPECT_FALSE(fs::exists(EntryPath()));
    EXPECT_TRUE(fs::is_directory(ListPath()));
}

TEST_F(UrlProtocolsTest, TheDesktopRunsAnOddlyNamedLauncherWithTheLinkAsOneArgument) {
    // Every character the quoting must get right, in the launcher's folder name.
    const std::string folder = home / "a b $HOME \"q\" `c` \\ d's";
    fs::create_directories(folder);
    const std::string program = folder + "/kelvane-launcher";
    const std::string argsFile = home / "args.txt";
    // The script writes $0 and each argument on its own line to a temporary file and then moves it
    // into place, so args.txt appears only once it is complete.
    ASSERT_TRUE(WriteWholeFile(program, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + argsFile + ".tmp'\nmv '" +
                                            argsFile + ".tmp' '" + argsFile + "'\n"));
    fs::permissions(program, fs::perms::owner_all);
    ASSERT_TRUE(RegisterUrlSchemes(program, DataHome(), ConfigHome()));

    // The link holds $( ), & and a space, which a shell would expand or split if the quoting let
    // them through.
    const std::string link = "kv-launchs://127.0.0.1:1/k=5/l=$(Language:0)/game_config.ws?a=1&b=x y";
    std::string output;
    ASSERT_EQ(Desktop("gio open '" + link + "'", &output), 0) << output;
    // Polls up to 200 times at 50 ms, about ten seconds, for the launcher to write its arguments.
    for (int i = 0; i < 200 && !fs::exists(argsFile); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Exactly two arguments: the option, then the whole link unchanged.
    EXPECT_EQ(Read(argsFile), program + "\n--configURI\n" + link + "\n");
}

}  // namespace

}  // namespace kv
