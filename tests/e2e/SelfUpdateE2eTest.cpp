// The self-update end to end: the real launcher fetches a document naming a
// newer launcher over https from the stand-in server, the player clicks
// Install, the stand-in setup program runs from the update folder with the
// installer's switches, and the launch goes on with this launcher once it ends.
#include "E2eGame.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

namespace kv {

namespace {

const std::string kStandinSetup = std::string(KV_BUILD_DIR) + "/tools/standin-setup/standin-setup";

// Clicks the dialog's Install button as a player would: the buttons sit at its
// bottom right, Install the rightmost (the platform's order puts the
// affirmative button last).
bool ClickInstall() {
    const std::string window = WaitForVisibleWindow("Update Available", E2eGame::kWindowMs);
    if (window.empty())
        return false;
    std::string geometry;
    if (RunCommand("xdotool getwindowgeometry --shell " + window, &geometry) != 0)
        return false;
    std::map<std::string, long> values;
    std::istringstream lines(geometry);
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            values[line.substr(0, equals)] = std::stol(line.substr(equals + 1));
    }
    const long x = values["X"] + values["WIDTH"] - 30;
    const long y = values["Y"] + values["HEIGHT"] - 24;
    return RunCommand("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1") == 0;
}

TEST(SelfUpdateE2eTest, InstallRunsTheDownloadedSetupThenTheLaunchGoesOn) {
    E2eGame game;
    game.ServeHttpsToo();
    game.SetClientParameter("exitcode", "42");
    game.AddDocumentLine("launcher_version=225");
    game.AddDocumentLine("launcher_download_url={https}/downloads/windows/Kelvane-Setup.exe");
    ASSERT_TRUE(game.Serve({"--file", "/downloads/windows/Kelvane-Setup.exe=" + kStandinSetup})) << game.Error();

    const std::string recordPath = game.Home() + "/../setup-run.txt";
    auto launcher = game.Launch({"--configURI", "kv-launchs://localhost:" + std::to_string(game.Server().HttpsPort()) +
                                                    "/k=5/l=$(Language:0)/game_config.ws"},
                                {{"KV_TEST_CA_FILE", game.Server().CertificateFile()},
                                 {"KV_STANDIN_SETUP_RECORD", recordPath},
                                 {"KV_STANDIN_SETUP_SLEEP_MS", "300"}});
    ASSERT_TRUE(launcher->Started());
    ASSERT_TRUE(ClickInstall()) << "no update dialog to answer";

    int status = -1;
    ASSERT_TRUE(launcher->WaitForExit(E2eGame::kLaunchMs, status)) << "the launcher did not end";
    EXPECT_EQ(launcher->FatalText(), "");
    EXPECT_EQ(status, 42) << "the launch went on to the client after the setup program";

    std::string text;
    ASSERT_TRUE(ReadWholeFile(recordPath, text)) << "the setup program never ran";
    EXPECT_THAT(text, ::testing::HasSubstr("arg=/SP-\narg=/VERYSILENT\narg=/SUPPRESSMSGBOXES\n"
                                           "arg=/CLOSEAPPLICATIONS\narg=/RESTARTAPPLICATIONS\ncwd="));
    const size_t cwd = text.find("cwd=") + 4;
    const std::string folder = text.substr(cwd, text.find('\n', cwd) - cwd);
    EXPECT_THAT(folder, ::testing::EndsWith("/launcher/update"));
    EXPECT_THAT(folder, ::testing::StartsWith(game.Home()));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/Kelvane-Setup.exe"));
    EXPECT_FALSE(game.ClientRecord().empty()) << "the client never ran";
}

}  // namespace

}  // namespace kv
