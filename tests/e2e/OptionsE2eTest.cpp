// The options dialog in whole launches: opened by the Settings button of the
// loading window and by the client's request, it asks the client for its folder
// sizes and hands it new folders to move its data to.
#include "E2eGame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace kv {

namespace {

// The dialog's title: the configuration has no "options" message.
constexpr const char* kDialogTitle = "options";

// Runs xdotool with the arguments; true on success.
bool Xdotool(const std::string& arguments) {
    return RunCommand("timeout 30 xdotool " + arguments + " 2>/dev/null") == 0;
}

// The bytes of a record line "recv ID HEX": the whole message, header included.
std::string MessageBytes(const std::string& line) {
    const std::string hex = line.substr(line.find(' ', 5) + 1);
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

bool WaitForRecord(E2eGame& game, const std::string& prefix, std::string* found = nullptr) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(E2eGame::kWindowMs);
    while (std::chrono::steady_clock::now() < end) {
        for (const std::string& line : game.ClientRecord()) {
            if (line.rfind(prefix, 0) == 0) {
                if (found)
                    *found = line;
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

class OptionsE2eTest : public ::testing::Test {
protected:
    E2eGame game;
};

}  // namespace

// The client keeps the loading window up; its Settings button opens the dialog,
// which asks the client for its folder sizes (20, answered with 21). Closing the
// dialog tells the client (31 with 0), which then ends.
TEST_F(OptionsE2eTest, SettingsButtonOpensTheDialogWhichAsksForTheFolderSizes) {
    game.SetClientParameter("scenario", "sizes");
    game.SetClientParameter("exitcode", "7");
    ASSERT_TRUE(game.Serve()) << game.Error();
    auto launcher = game.Launch();
    ASSERT_TRUE(WaitForRecord(game, "recv 28 ")) << "the client never got its title";
    const std::string window = WaitForVisibleWindow("Kelvane", E2eGame::kWindowMs);
    ASSERT_FALSE(window.empty()) << "no loading window";
    // The Settings button of the skin: 32 by 32 at (17, 431).
    ASSERT_TRUE(Xdotool("mousemove --sync --window " + window + " 33 447 click 1"));
    const std::string dialog = WaitForVisibleWindow(kDialogTitle, E2eGame::kWindowMs);
    ASSERT_FALSE(dialog.empty()) << "the options dialog did not open";
    EXPECT_TRUE(WaitForRecord(game, "recv 20 ")) << "the client was not asked for its folder sizes";
    // Only for people to look at: a moment for the dialog's first paint.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    const std::filesystem::path folder = std::filesystem::path(KV_BUILD_DIR) / "screenshots";
    std::filesystem::create_directories(folder);
    EXPECT_EQ(RunCommand("import -window root '" + (folder / "options-dialog.png").string() + "' 2>/dev/null"), 0);

    ASSERT_TRUE(Xdotool("windowfocus --sync " + dialog + " key Escape"));
    int status = -1;
    ASSERT_TRUE(launcher->WaitForExit(E2eGame::kLaunchMs, status));
    EXPECT_EQ(status, 7);
    EXPECT_TRUE(WaitForRecord(game, "recv 31 001f000100")) << "the dialog's end was not told";
    EXPECT_EQ(launcher->FatalText(), "");
}

// The client asks for the dialog (27) while it keeps its data in folders of the
// player's choice; Defaults and OK hand it the default folders (14), and it
// moves its data there.
TEST_F(OptionsE2eTest, OkWithNewFoldersHasTheClientMoveItsData) {
    const std::string oldCache = game.Home() + "/old-cache", oldUser = game.Home() + "/old-user";
    std::filesystem::create_directories(oldCache);
    std::filesystem::create_directories(oldUser);
    std::filesystem::create_directories(game.InstallFolder());
    ASSERT_TRUE(WriteWholeFile(game.InstallFolder() + "/preferences.cfg",
                               "cache_folder=" + oldCache + "\nuser_folder=" + oldUser + "\n"));
    ASSERT_TRUE(WriteWholeFile(oldUser + "/settings.txt", "mine"));
    game.SetClientParameter("scenario", "moves");
    game.SetClientParameter("askoptions", "1");
    ASSERT_TRUE(game.Serve()) << game.Error();
    auto launcher = game.Launch();
    const std::string dialog = WaitForVisibleWindow(kDialogTitle, E2eGame::kWindowMs);
    ASSERT_FALSE(dialog.empty()) << "the client's request did not open the dialog";
    ASSERT_TRUE(WaitForRecord(game, "recv 20 "));
    std::string geometry;
    ASSERT_EQ(RunCommand("xdotool getwindowgeometry --shell " + dialog, &geometry), 0);
    const int width = std::stoi(geometry.substr(geometry.find("WIDTH=") + 6));
    const int height = std::stoi(geometry.substr(geometry.find("HEIGHT=") + 7));
    // Defaults is the last button of the bottom row, at the dialog's right edge;
    // OK comes before it in the order of the keyboard.
    ASSERT_TRUE(Xdotool("mousemove --sync --window " + dialog + " " + std::to_string(width - 15) + " " +
                        std::to_string(height - 25) + " click 1"));
    ASSERT_TRUE(Xdotool("windowfocus --sync " + dialog + " key --delay 50 shift+Tab space"));
    std::string line;
    ASSERT_TRUE(WaitForRecord(game, "recv 14 ", &line)) << "no folders handed over";
    const std::string defaultCache = LauncherProcess::DataHome(game.Home()) + "/Corvell";
    EXPECT_EQ(MessageBytes(line).substr(4), defaultCache + '\0' + game.UserFolder() + '\0');
    EXPECT_TRUE(WaitForRecord(game, "recv 31 001f000100")) << "the dialog's end was not told";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(game.UserFolder() + "/settings.txt") && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(std::filesystem::exists(game.UserFolder() + "/settings.txt")) << "the client moved nothing";
    std::string preferences;
    ReadWholeFile(game.InstallFolder() + "/preferences.cfg", preferences);
    EXPECT_NE(preferences.find("cache_folder=" + defaultCache + "\n"), std::string::npos) << preferences;
}

}  // namespace kv
