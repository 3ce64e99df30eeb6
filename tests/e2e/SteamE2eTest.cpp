// The real launcher started by Steam (the stand-in library beside a copy of the
// program), and started by the desktop from a link of its URL scheme.
#include "E2eGame.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

namespace kv {

namespace {

namespace fs = std::filesystem;

const std::map<std::string, std::string> kEnglish{{"LANGUAGE", "en"}, {"LANG", "C.UTF-8"}, {"LC_ALL", ""}};
const std::string kStandin = std::string(KV_BUILD_DIR) + "/standin-steam/libsteam_api.so";

struct Area {
    int x, y, width, height;
};
// Buttons of the built-in skin, relative to the window.
constexpr Area kSettingsButton{17, 431, 32, 32};
constexpr Area kCloseButton{684, 12, 24, 24};

std::vector<std::string> Lines(const std::string& path) {
    std::string text;
    ReadWholeFile(path, text);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A digest of what the screen shows in each area of the visible launcher
// window, once it has had time to paint; empty when no window showed.
std::vector<std::string> WindowAreas(const std::vector<Area>& areas) {
    const std::string window = WaitForVisibleWindow("Kelvane", E2eGame::kWindowMs);
    std::string geometry;
    if (!window.empty())
        RunCommand("xdotool getwindowgeometry --shell " + window + " 2>/dev/null", &geometry);
    const size_t x = geometry.find("X="), y = geometry.find("Y=");
    if (x == std::string::npos || y == std::string::npos)
        return {};
    const int left = std::stoi(geometry.substr(x + 2)), top = std::stoi(geometry.substr(y + 2));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    std::vector<std::string> digests;
    for (const Area& a : areas) {
        std::string digest;
        RunCommand("import -window root -crop " + std::to_string(a.width) + "x" + std::to_string(a.height) + "+" +
                       std::to_string(left + a.x) + "+" + std::to_string(top + a.y) +
                       " +repage rgb:- 2>/dev/null | md5sum",
                   &digest);
        digests.push_back(digest);
    }
    return digests;
}

class SteamE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        game.SetClientParameter("exitcode", "7");
        ASSERT_TRUE(game.Serve()) << game.Error();
    }

    // A copy of the launcher (with its transfer program, as installed) with the
    // given file as Steam's library beside it.
    std::string CopyLauncher(const std::string& library) {
        const std::string program = programs / "kelvane-launcher";
        fs::copy_file(std::string(KV_BUILD_DIR) + "/kelvane-launcher", program);
        fs::copy_file(std::string(KV_BUILD_DIR) + "/kelvane-transfer", programs / "kelvane-transfer");
        fs::copy_file(library, programs / "libsteam_api.so");
        return program;
    }
    std::map<std::string, std::string> SteamEnvironment() {
        std::map<std::string, std::string> environment = kEnglish;
        environment["KV_STANDIN_STEAM_LOG"] = programs / "steam-calls.log";
        environment["KV_STANDIN_STEAM_INSTALL_DIR"] = SteamFolder();
        environment["KV_STANDIN_STEAM_LAUNCH_LINE"] = LaunchLine();
        return environment;
    }
    // Steam's launch line, 300 characters long: its end reaches the client as a query pair.
    std::string LaunchLine() const {
        const std::string start = "--configURI " + game.ConfigUri() + "?pad=";
        return start + std::string(300 - start.size(), 'p');
    }
    std::string SteamFolder() const { return game.Home() + "/Steam/steamapps/common/Kelvane"; }

    std::string DataHome() const { return LauncherProcess::DataHome(game.Home()); }
    std::string ConfigHome() const { return LauncherProcess::ConfigHome(game.Home()); }
    std::string EntryPath() const { return DataHome() + "/applications/kelvane-launcher.desktop"; }
    std::string ListPath() const { return ConfigHome() + "/mimeapps.list"; }
    size_t ConfigFetches(const std::string& path) {
        size_t count = 0;
        for (const std::string& line : game.Server().LogLines())
            count += line.find(path) != std::string::npos ? 1 : 0;
        return count;
    }

    E2eGame game;
    TempDir programs;
};

TEST_F(SteamE2eTest, UnderSteamTheLaunchTakesSteamsFolderLineAndLanguageAndDrawsNoSettingsButton) {
    game.SetClientParameter("pace", "400");  // the window stays up for the screenshot
    ASSERT_TRUE(game.Serve()) << game.Error();
    const std::string program = CopyLauncher(kStandin);
    std::map<std::string, std::string> environment = SteamEnvironment();
    environment["KV_STANDIN_STEAM_LANGUAGE"] = "french";

    LauncherProcess launcher(game.Home(), {}, environment, program);
    ASSERT_TRUE(launcher.Started());
    const std::vector<std::string> steamShot = WindowAreas({kSettingsButton, kCloseButton});
    int status = -1;
    ASSERT_TRUE(launcher.WaitForExit(E2eGame::kLaunchMs, status));
    EXPECT_EQ(status, 7);
    EXPECT_EQ(launcher.FatalText(), "");

    // The options came from Steam's launch line, the language from Steam ("fr" is row 2).
    EXPECT_EQ(ConfigFetches("/k=5/l=2/game_config.ws?pad="), 1u);
    // Steam's install folder is the base: the client files and the library copy are there.
    const std::string installFolder = SteamFolder() + "/launcher";
    EXPECT_TRUE(fs::is_regular_file(installFolder + "/" + E2eGame::kBinaryName));
    EXPECT_TRUE(fs::is_regular_file(installFolder + "/libsteam_api.so"));
    EXPECT_FALSE(fs::exists(installFolder + "/instance.lock")) << "slot 0 needs no lock file";
    EXPECT_FALSE(fs::exists(game.InstallFolder()));
    const auto record = game.ClientRecord();
    ASSERT_FALSE(record.empty()) << "the client never ran";
    EXPECT_THAT(record[0], ::testing::HasSubstr("] [steam] [1]"));
    EXPECT_THAT(record[0], ::testing::HasSubstr("[pad] [" + LaunchLine().substr(LaunchLine().find("?pad=") + 5) + "]"))
        << "the whole launch line";
    // No URL schemes under Steam; Steam was started first and shut down last.
    EXPECT_FALSE(fs::exists(EntryPath()));
    EXPECT_FALSE(fs::exists(ListPath()));
    const std::vector<std::string> calls = Lines(programs / "steam-calls.log");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "SteamAPI_Init");
    EXPECT_THAT(calls, ::testing::Contains("SteamAPI_ISteamApps_GetCurrentGameLanguage"));
    EXPECT_EQ(calls.back(), "SteamAPI_UnregisterCallback 331");

    // The same window outside Steam: the Settings button is drawn there, and
    // the rest of the picture (the Close button) is the same.
    game.ForgetClientRecord();
    auto standalone = game.Launch();
    const std::vector<std::string> standaloneShot = WindowAreas({kSettingsButton, kCloseButton});
    ASSERT_TRUE(standalone->WaitForExit(E2eGame::kLaunchMs, status));
    ASSERT_EQ(steamShot.size(), 2u);
    ASSERT_EQ(standaloneShot.size(), 2u);
    EXPECT_NE(steamShot[0], standaloneShot[0]) << "the Settings button was drawn under Steam";
    EXPECT_EQ(steamShot[1], standaloneShot[1]);
}

// Under Steam no launcher holds an instance slot, so none can tell whether
// another is saving into an install folder without locks (a network folder
// without a lock manager): what looks like a leftover there stays.
TEST_F(SteamE2eTest, UnderSteamALeftoverOnAFolderWithoutLocksStays) {
    const std::string program = CopyLauncher(kStandin);
    const std::string installFolder = SteamFolder() + "/launcher";
    ASSERT_TRUE(fs::create_directories(installFolder));
    const std::string leftover = installFolder + "/world.pak.partial-Ab12Cd";
    ASSERT_TRUE(WriteWholeFile(leftover, "half"));
    std::map<std::string, std::string> environment = SteamEnvironment();
    environment["LD_PRELOAD"] = std::string(KV_BUILD_DIR) + "/tests/libkv-folder-shim.so";
    environment["KV_SHIM_FOLDER"] = fs::canonical(installFolder).string();
    environment["KV_SHIM_NO_LOCKS"] = "1";

    LauncherProcess launcher(game.Home(), {}, environment, program);
    int status = -1;
    ASSERT_TRUE(launcher.WaitForExit(E2eGame::kLaunchMs, status));
    EXPECT_EQ(status, 7);
    EXPECT_EQ(launcher.FatalText(), "");
    EXPECT_TRUE(fs::is_regular_file(installFolder + "/" + E2eGame::kBinaryName));
    EXPECT_TRUE(fs::is_regular_file(leftover)) << "another launcher's file may be in the making";
}

TEST_F(SteamE2eTest, ALauncherWhoseSteamDoesNotStartEndsAt255BeforeAnyFetch) {
    struct Case {
        const char* name;
        std::string library;
        bool failStart;
    };
    const Case cases[] = {
        {"Steam refuses to start", kStandin, true},
        {"a library without Steam's entry points", "/lib/x86_64-linux-gnu/libz.so.1", false},
    };
    for (const Case& c : cases) {
        fs::remove_all(programs.Path());
        fs::create_directories(programs.Path());
        const std::string program = CopyLauncher(c.library);
        std::map<std::string, std::string> environment = SteamEnvironment();
        if (c.failStart)
            environment["KV_STANDIN_STEAM_INIT"] = "fail";
        LauncherProcess launcher(game.Home(), {"--configURI", game.ConfigUri()}, environment, program);
        int status = -1;
        ASSERT_TRUE(launcher.WaitForExit(E2eGame::kLaunchMs, status)) << c.name;
        EXPECT_EQ(status, 255) << c.name;
        EXPECT_EQ(ConfigFetches("game_config.ws"), 0u) << c.name;
        const std::vector<std::string> expected = c.failStart ? std::vector<std::string>{"SteamAPI_Init"}
                                                              : std::vector<std::string>{};
        EXPECT_EQ(Lines(programs / "steam-calls.log"), expected) << c.name;
    }
}

TEST_F(SteamE2eTest, ALinkOpenedByTheDesktopReachesAFullLaunch) {
    // A first start registers the schemes.
    auto first = game.Launch();
    int status = -1;
    ASSERT_TRUE(first->WaitForExit(E2eGame::kLaunchMs, status));
    ASSERT_EQ(status, 7);
    ASSERT_TRUE(fs::is_regular_file(EntryPath()));
    ASSERT_TRUE(fs::is_regular_file(ListPath()));

    game.ForgetClientRecord();
    const std::string link = game.ConfigUri() + "?from=link";
    const std::string environment = "HOME='" + game.Home() + "' XDG_DATA_HOME='" + DataHome() + "' XDG_CONFIG_HOME='" +
                                    ConfigHome() + "' XDG_CACHE_HOME='" + LauncherProcess::CacheHome(game.Home()) +
                                    "' LANGUAGE=en LANG=C.UTF-8 ";
    std::string output;
    ASSERT_EQ(RunCommand("timeout 20 env -u DBUS_SESSION_BUS_ADDRESS " + environment + "gio open '" + link + "' 2>&1",
                         &output),
              0)
        << output;

    // The desktop's launcher is no child of ours: follow it by its link.
    const std::string find = "pgrep -f -- '--configURI " + link + "$'";
    bool clientRan = false;
    for (int i = 0; i < 600 && !clientRan; ++i) {
        const auto record = game.ClientRecord();
        clientRan = !record.empty() && record[0].find("[from] [link]") != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(clientRan) << "the client of the link's launch never ran";
    std::string running = "x";
    for (int i = 0; i < 600 && !running.empty(); ++i) {
        running.clear();
        RunCommand(find, &running);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(running, "") << "the link's launcher did not end";
    std::replace(running.begin(), running.end(), '\n', ' ');
    if (!running.empty())
        RunCommand("kill -9 " + running);  // the ids pgrep found: only that launcher
    EXPECT_GE(ConfigFetches("game_config.ws?from=link"), 1u);
}

}  // namespace

}  // namespace kv
