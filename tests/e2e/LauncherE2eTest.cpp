// The real program under its own X server: fatal errors end it with their code
// after the player closes the box, and a launcher with no free instance slot
// ends at once without a window.
#include "E2eGame.h"
#include "support/LauncherProcess.h"
#include "support/StandinServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

namespace kv {

namespace {

const std::map<std::string, std::string> kEnglish{{"LANGUAGE", "en"}, {"LANG", "C.UTF-8"}, {"LC_ALL", ""}};

// Answers the launcher's fatal box as the player would and gives its exit
// status; -1 when no box appeared or the launcher did not end.
int StatusAfterFatalBox(LauncherProcess& launcher) {
    int status = -1;
    if (!launcher.Started() || !launcher.DismissErrorBox() || !launcher.WaitForExit(E2eGame::kLaunchMs, status))
        return -1;
    return status;
}

TEST(LauncherProgram, UnusableConfigUriShowsFatal3AndExitsWith3) {
    TempDir home;
    LauncherProcess launcher(home.Path(), {"--configURI", "ftp://x"}, kEnglish);
    EXPECT_EQ(StatusAfterFatalBox(launcher), 3);
    EXPECT_EQ(launcher.FatalText(), "Invalid --configURI setting (3,1)");
}

TEST(LauncherProgram, HostileConfigUriTextIsShownAsText) {
    TempDir home;
    LauncherProcess launcher(home.Path(), {"--configURI", "https://h/$(%n%s%s"}, kEnglish);
    EXPECT_EQ(StatusAfterFatalBox(launcher), 3);
    EXPECT_EQ(launcher.FatalText(), "Invalid --configURI setting (3,2)");
}

TEST(LauncherProgram, RefusedConfigurationServerShowsFatal7AndExitsWith7) {
    TempDir home;
    LauncherProcess launcher(home.Path(), {"--configURI", "kv-launch://127.0.0.1:1/game_config.ws"}, kEnglish);
    EXPECT_EQ(StatusAfterFatalBox(launcher), 7);
    const std::string text = launcher.FatalText();
    EXPECT_TRUE(text.starts_with("There was an error loading the game configuration")) << text;
    EXPECT_TRUE(text.ends_with(" (7,7)")) << text;
}

TEST(LauncherProgram, BadClientNameInTheDocumentShowsFatal4AndExitsWith4) {
    TempDir home;
    ASSERT_TRUE(WriteWholeFile(home / "doc.txt", "binary_name=../client\nbinary_count=1\n"));
    StandinServer server;
    ASSERT_TRUE(server.Start({"--config", home / "doc.txt"})) << server.Error();
    LauncherProcess launcher(home.Path(), {"--configURI", server.HttpUrl("/k=5/l=$(Language:0)/game_config.ws")},
                             kEnglish);
    EXPECT_EQ(StatusAfterFatalBox(launcher), 4);
    EXPECT_EQ(launcher.FatalText(), "Invalid --configURI setting (4,3)");
    const std::vector<std::string> log = server.LogLines();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("/k=5/l=0/game_config.ws?binaryType="), std::string::npos) << log[0];
}

TEST(LauncherProgram, FullLaunchEndsWithTheClientsExitCode) {
    TempDir home;
    std::filesystem::create_directories(home / "files");
    std::filesystem::copy_file(KV_BUILD_DIR "/tools/standin-client/standin-client", home / "files/game");
    ASSERT_TRUE(WriteWholeFile(home / "files/data.bin", std::string(100000, 'x')));
    ASSERT_TRUE(WriteWholeFile(
        home / "extra.txt", "param=scenario=normal\nparam=exitcode=42\nparam=record=" + (home / "record.txt") + "\n"));
    StandinServer server;
    ASSERT_TRUE(server.Start(
        {"--client-files", home / "files", "--binary-name", "game", "--config", home / "extra.txt", "--config-utf8"}))
        << server.Error();
    const std::string uri = "kv-launch://127.0.0.1:" + std::to_string(server.HttpPort()) +
                            "/k=5/l=$(Language:0)/game_config.ws?token=a%20b&who=caf\xC3\xA9";
    LauncherProcess launcher(home.Path(), {"--configURI", uri}, kEnglish);
    int status = -1;
    ASSERT_TRUE(launcher.WaitForExit(E2eGame::kLaunchMs, status));
    EXPECT_EQ(status, 42);
    EXPECT_EQ(launcher.FatalText(), "");
    std::string record;
    ASSERT_TRUE(ReadWholeFile(home / "record.txt", record));
    EXPECT_NE(record.find("[scenario] [normal] [exitcode] [42]"), std::string::npos) << record;
    EXPECT_NE(record.find("] [token] [a%20b]"), std::string::npos) << record;
    // Outside Steam every character above 127 of the arguments reads as "_".
    EXPECT_NE(record.find("[who] [caf_]"), std::string::npos) << record;
    EXPECT_EQ(server.LogLines().size(), 3u);
}

// A lock file that cannot be opened is no "all slots taken": the player is
// told which file and why, and the launcher ends with the folder's code.
TEST(LauncherProgram, InstanceLockThatIsAFolderShowsItsPathAndTheSystemError) {
    TempDir home;
    const std::string lockPath = LauncherProcess::DataHome(home.Path()) + "/Corvell/launcher/instance.lock";
    std::filesystem::create_directories(lockPath);
    LauncherProcess launcher(home.Path(), {"--configURI", "ftp://x"}, kEnglish);
    const E2eGame::FatalEnd end = E2eGame::AnswerFatalBox(launcher);
    EXPECT_TRUE(end.boxShown) << "the failure must be shown";
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.status, 1);
    EXPECT_NE(end.text.find(lockPath), std::string::npos) << end.text;
    EXPECT_NE(end.text.find(" (1)\n\n"), std::string::npos) << end.text;
}

// The folder of the client's pipes is made by the launcher for its user
// alone; one that is open to others, or not a folder, is never used, and the
// player is told which and why instead of a launch whose client can never talk.
TEST(LauncherProgram, UnusablePipeFolderShowsItsPathAndWhy) {
    const struct {
        const char* name;
        bool folder;  // else a file stands there
        const char* reason;
    } cases[] = {
        {"OpenToOthers", true, "must be a folder of this user alone"},
        {"AFileInItsPlace", false, "Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir home;
        const std::string runtime = home / "runtime";
        const std::string pipes = runtime + "/kelvane";
        std::filesystem::create_directories(runtime);
        if (c.folder) {
            std::filesystem::create_directories(pipes);
            std::filesystem::permissions(pipes, std::filesystem::perms::all);
        } else {
            ASSERT_TRUE(WriteWholeFile(pipes, "x"));
        }
        std::map<std::string, std::string> environment = kEnglish;
        environment["XDG_RUNTIME_DIR"] = runtime;
        LauncherProcess launcher(home.Path(), {"--configURI", "ftp://x"}, environment);
        const E2eGame::FatalEnd end = E2eGame::AnswerFatalBox(launcher);
        EXPECT_TRUE(end.boxShown);
        ASSERT_TRUE(end.ended);
        EXPECT_EQ(end.status, 19);
        EXPECT_NE(end.text.find(pipes), std::string::npos) << end.text;
        EXPECT_NE(end.text.find(c.reason), std::string::npos) << end.text;
    }
}

TEST(LauncherProgram, AllInstanceSlotsHeldEndsAtOnceWith255AndNoWindow) {
    TempDir home;
    const std::string launcherFolder = LauncherProcess::DataHome(home.Path()) + "/Corvell/launcher";
    std::filesystem::create_directories(launcherFolder);
    const int lockFile = ::open((launcherFolder + "/instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lockFile, 0);
    // Slots are one byte each from 256 on; this process holds all 16.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 256;
    lock.l_len = 16;
    ASSERT_EQ(::fcntl(lockFile, F_OFD_SETLK, &lock), 0);

    const auto start = std::chrono::steady_clock::now();
    LauncherProcess launcher(home.Path(), {"--configURI", "ftp://x"}, kEnglish);
    int status = -1;
    ASSERT_TRUE(launcher.WaitForExit(E2eGame::kLaunchMs, status));
    EXPECT_EQ(status, 255);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(launcher.FatalText(), "") << "no box may be shown";
    ::close(lockFile);
}

}  // namespace

}  // namespace kv
