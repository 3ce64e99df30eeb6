// The self-update end to end: the real launcher fetches a document naming a
// newer launcher over https from the stand-in server, the player clicks
// Install, the stand-in setup program runs from the update folder with the
// installer's switches, and the launch goes on with this launcher once it ends.
#include "E2eGame.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace kv {

namespace {

const std::string kStandinSetup = std::string(KV_BUILD_DIR) + "/tools/standin-setup/standin-setup";
const std::string kSetupPath = "/downloads/windows/Kelvane-Setup.exe";

// The development build's maker's domain is "localhost". The stand-in server is
// reached by that name for the maker's side and by its address, 127.0.0.1 (on
// its certificate too, but no host under "localhost"), for another host.
std::string MakersUri(E2eGame& game, const std::string& pathAndQuery) {
    return "kv-launchs://localhost:" + std::to_string(game.Server().HttpsPort()) + pathAndQuery;
}
std::string ElsewhereHttps(E2eGame& game, const std::string& path) {
    return "https://127.0.0.1:" + std::to_string(game.Server().HttpsPort()) + path;
}

// The visible update dialog; empty when none came within the time.
std::string FindUpdateDialog() {
    return WaitForVisibleWindow("Update Available", E2eGame::kWindowMs);
}

// Clicks the dialog's Install button as a player would: the buttons sit at its
// bottom right, Install the rightmost (the platform's order puts the
// affirmative button last).
bool ClickInstall() {
    const std::string window = FindUpdateDialog();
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

bool ServerAsked(E2eGame& game, const std::string& start) {
    for (const std::string& line : game.Server().LogLines()) {
        if (line.rfind("GET " + start, 0) == 0)
            return true;
    }
    return false;
}

// A game whose document offers version 225, its setup program named by
// downloadUrl (when not empty), served over https too, the stand-in setup
// program among its files; its client ends with 42.
bool ServeUpdate(E2eGame& game, const std::string& downloadUrl, const std::string& setupProgram = kStandinSetup) {
    game.ServeHttpsToo();
    game.SetClientParameter("exitcode", "42");
    game.AddDocumentLine("launcher_version=225");
    if (!downloadUrl.empty())
        game.AddDocumentLine("launcher_download_url=" + downloadUrl);
    return game.Serve({"--file", kSetupPath + "=" + setupProgram});
}

// Answers the dialog with Install and waits for the launcher's end: its
// status, or -1 when either did not happen.
int InstallAndWait(LauncherProcess& launcher, int patienceMs = E2eGame::kLaunchMs) {
    int status = -1;
    if (!launcher.Started() || !ClickInstall() || !launcher.WaitForExit(patienceMs, status))
        return -1;
    return status;
}

// The environment of a launch against the stand-in server's https; the setup
// program's record goes to recordPath.
std::map<std::string, std::string> UpdateEnvironment(E2eGame& game, const std::string& recordPath) {
    return {{"KV_TEST_CA_FILE", game.Server().CertificateFile()},
            {"KV_TEST_CHANGELOG_URL", game.Server().HttpUrl("/downloads/changelog.json")},
            {"KV_STANDIN_SETUP_RECORD", recordPath}};
}

// One open redirect on the maker's domain must not hand the update to another
// host: the document it leads to offers nothing, and the launch goes on.
TEST(SelfUpdateE2eTest, DocumentThroughARedirectOffTheDomainOffersNothing) {
    E2eGame game;
    ASSERT_TRUE(ServeUpdate(game, "")) << game.Error();
    const std::string recordPath = game.Home() + "/../setup-run.txt";
    auto launcher = game.Launch(
        {"--configURI", MakersUri(game, "/redir?to=" + ElsewhereHttps(game, "/k=5/l=0/game_config.ws"))},
        UpdateEnvironment(game, recordPath));
    ASSERT_TRUE(launcher->Started());
    int status = -1;
    ASSERT_TRUE(launcher->WaitForExit(E2eGame::kLaunchMs, status)) << "the launcher did not end";
    EXPECT_EQ(launcher->FatalText(), "");
    EXPECT_EQ(status, 42) << "no dialog waited for an answer: the client ran";
    EXPECT_TRUE(ServerAsked(game, "/k=5/l=0/game_config.ws")) << "the document came from the other host";
    EXPECT_FALSE(ServerAsked(game, "/downloads/changelog.json")) << "no update dialog";
    EXPECT_FALSE(std::filesystem::exists(recordPath));
}

// A setup URL on the maker's domain that redirects elsewhere: the other place is
// never asked, nothing is saved or started, and the launch goes on.
TEST(SelfUpdateE2eTest, SetupRedirectedOffTheDomainIsNeitherSavedNorStarted) {
    E2eGame game;
    // Escaped, so that the server fills in its own address, not the document.
    ASSERT_TRUE(ServeUpdate(game, "{https}/redir?to=%7Bhttps%7D" + kSetupPath)) << game.Error();
    const std::string recordPath = game.Home() + "/../setup-run.txt";
    auto launcher = game.Launch({"--configURI", MakersUri(game, "/k=5/l=$(Language:0)/game_config.ws")},
                                UpdateEnvironment(game, recordPath));
    EXPECT_EQ(InstallAndWait(*launcher), 42) << "the launch went on to the client";
    EXPECT_EQ(launcher->FatalText(), "");
    EXPECT_TRUE(ServerAsked(game, "/redir?to=")) << "the maker's URL was asked";
    EXPECT_FALSE(ServerAsked(game, kSetupPath)) << "the other host was never asked";
    EXPECT_FALSE(std::filesystem::exists(recordPath)) << "nothing was started";
    const std::string updateFolder = game.InstallFolder() + "/update";
    EXPECT_FALSE(std::filesystem::exists(updateFolder + "/Kelvane-Setup.exe")) << "nothing was saved";
}

// Redirects that keep to the maker's domain (the document's and the setup
// program's) still update.
TEST(SelfUpdateE2eTest, RedirectsOnTheMakersDomainStillUpdate) {
    E2eGame game;
    ASSERT_TRUE(ServeUpdate(game, "{https}/redir?to=" + kSetupPath)) << game.Error();
    const std::string recordPath = game.Home() + "/../setup-run.txt";
    const std::string makers = "https://localhost:" + std::to_string(game.Server().HttpsPort());
    auto launcher = game.Launch({"--configURI", MakersUri(game, "/redir?to=" + makers + "/k=5/l=0/game_config.ws")},
                                UpdateEnvironment(game, recordPath));
    EXPECT_EQ(InstallAndWait(*launcher), 42);
    EXPECT_TRUE(std::filesystem::exists(recordPath)) << "the setup program never ran";
}

// A hostile change history (it comes over plain http) can neither crash nor
// freeze the dialog: it shows, and Escape ends the launcher at once.
TEST(SelfUpdateE2eTest, HostileChangeHistoryNeverHoldsTheDialog) {
    const struct {
        const char* name;
        std::string document;
    } cases[] = {
        {"nested 100,000 deep",
         "[{\"version\": \"2.2.5\", \"date\": " + std::string(100000, '[') + std::string(100000, ']') +
             ", \"changes\": [\"x\"]}]"},
        {"a word of 1,000,000 characters",
         "[{\"version\": \"2.2.5\", \"date\": \"2026-11-30\", \"changes\": [\"" + std::string(1000000, 'w') +
             "\"]}]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        E2eGame game;
        game.ServeHttpsToo();
        game.AddDocumentLine("launcher_version=225");
        const std::string changeLog = game.Home() + "/../changelog.json";
        ASSERT_TRUE(WriteWholeFile(changeLog, c.document));
        ASSERT_TRUE(game.Serve({"--changelog", changeLog})) << game.Error();
        const auto start = std::chrono::steady_clock::now();
        auto launcher = game.Launch({"--configURI", MakersUri(game, "/k=5/l=0/game_config.ws")},
                                    UpdateEnvironment(game, game.Home() + "/../setup-run.txt"));
        ASSERT_TRUE(launcher->Started());
        const std::string dialog = FindUpdateDialog();
        ASSERT_FALSE(dialog.empty()) << "no update dialog";
        ASSERT_TRUE(game.Server().WaitForLogLines(2)) << "the change history was never asked for";
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // time to read and show it
        const auto shown = std::chrono::steady_clock::now();
        ASSERT_EQ(RunCommand("timeout 10 xdotool windowfocus --sync " + dialog + " key Escape 2>/dev/null"), 0);
        int status = -1;
        const bool ended = launcher->WaitForExit(10000, status);
        const auto end = std::chrono::steady_clock::now();
        using std::chrono::duration_cast;
        using std::chrono::milliseconds;
        std::printf("[ measured ] %s: dialog after %lld ms, launcher ended %lld ms after Escape\n", c.name,
                    static_cast<long long>(duration_cast<milliseconds>(shown - start).count()),
                    static_cast<long long>(duration_cast<milliseconds>(end - shown).count()));
        EXPECT_TRUE(ended) << "Escape did not end the launcher within 10 s";
        EXPECT_EQ(status, 0) << "declined: the launcher ends without a crash";
        EXPECT_TRUE(game.ClientRecord().empty());
    }
}

// The setup program streams to disk: a 400 MiB one leaves the launcher's peak
// resident memory far below its size.
TEST(SelfUpdateE2eTest, LargeSetupProgramIsNeverHeldInMemory) {
    E2eGame game;
    // The stand-in setup program with zeros after it: still a program that runs.
    const std::string big = game.Home() + "/../big-setup";
    std::filesystem::copy_file(kStandinSetup, big);
    std::filesystem::resize_file(big, 400ull * 1024 * 1024);
    ASSERT_TRUE(ServeUpdate(game, "{https}" + kSetupPath, big)) << game.Error();
    const std::string recordPath = game.Home() + "/../setup-run.txt";
    auto launcher = game.Launch({"--configURI", MakersUri(game, "/k=5/l=0/game_config.ws")},
                                UpdateEnvironment(game, recordPath));
    EXPECT_EQ(InstallAndWait(*launcher, 4 * E2eGame::kLaunchMs), 42);
    std::string text;
    ASSERT_TRUE(ReadWholeFile(recordPath, text)) << "the setup program never ran";
    const size_t at = text.find("parent_peak_kib=");
    ASSERT_NE(at, std::string::npos);
    const long peakKib = std::stol(text.substr(at + 16));
    std::printf("[ measured ] launcher's peak resident memory with a 400 MiB setup program: %ld MiB\n",
                peakKib / 1024);
    EXPECT_LT(peakKib, 150 * 1024);
    EXPECT_EQ(std::filesystem::file_size(game.InstallFolder() + "/update/Kelvane-Setup.exe"), 400ull * 1024 * 1024);
}

}  // namespace

}  // namespace kv
