// The options dialog in whole launches: opened by the Settings button of the
// loading window and by the client's request, it asks the client for its folder
// sizes and hands it new folders to move its data to.
#include "E2eGame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace kv {

namespace {

// The dialog's title: the configuration has no "options" message.
constexpr const char* kDialogTitle = "options";

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The first visible window with exactly this name; empty when none came in time.
std::string FindWindow(const std::string& name, int seconds = 20) {
    std::string window;
    RunCommand("timeout " + std::to_string(seconds) + " xdotool search --sync --onlyvisible --name '^" + name +
                   "$' 2>/dev/null | head -1",
               &window);
    return Trimmed(window);
}

// Runs xdotool with the arguments; true on success.
bool Xdotool(const std::string& arguments) {
    return RunCommand("timeout 10 xdotool " + arguments + " 2>/dev/null") == 0;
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
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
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
    const std::string window = FindWindow("Kelvane");
    ASSERT_FALSE(window.empty()) << "no loading window";
    // The Settings button of the skin: 32 by 32 at (17, 431).
    ASSERT_TRUE(Xdotool("mousemove --sync --window " + window + " 33 447 click 1"));
    const std::string dialog = FindWindow(kDialogTitle);
    ASSERT_FALSE(dialog.empty()) << "the options dialog did not open";
    EXPECT_TRUE(WaitForRecord(game, "recv 20 ")) << "the client was not asked for its folder sizes";
    std::this_thread::sleep_for(std::chrono::seconds(2));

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

// The client asks for the dialog (27); a new cache folder typed in and OK hand
// both folders to the client (14), which moves its data there.
TEST_F(OptionsE2eTest, OkWithANewFolderHasTheClientMoveItsData) {
    game.SetClientParameter("scenario", "moves");
    game.SetClientParameter("askoptions", "1");
    ASSERT_TRUE(game.Serve()) << game.Error();
    auto launcher = game.Launch();
    const std::string dialog = FindWindow(kDialogTitle);
    ASSERT_FALSE(dialog.empty()) << "the client's request did not open the dialog";
    ASSERT_TRUE(WaitForRecord(game, "recv 20 "));
    const std::string newCache = game.Home() + "/moved-cache";
    // Focus starts in the language box; the cache folder's text is two steps on.
    ASSERT_TRUE(Xdotool("windowfocus --sync " + dialog + " key Tab Tab ctrl+a"));
    ASSERT_TRUE(Xdotool("type --delay 5 '" + newCache + "'"));
    RunCommand("import -window root /tmp/moves1.png");
    // From the cache folder's text to OK: its browse button, the user folder's
    // text and button, three check boxes.
    ASSERT_TRUE(Xdotool("key Tab Tab Tab Tab Tab Tab Tab"));
    RunCommand("import -window root /tmp/moves2.png");
    ASSERT_TRUE(Xdotool("key space"));
    std::string line;
    ASSERT_TRUE(WaitForRecord(game, "recv 14 ", &line)) << "no folders handed over";
    const std::string body = MessageBytes(line).substr(4);
    const std::string expected = newCache + '\0' + game.UserFolder() + '\0';
    EXPECT_EQ(body, expected);
    EXPECT_TRUE(std::filesystem::is_directory(newCache)) << "the client moved nothing";
}

}  // namespace kv
