// The client-file states inside the real launch state machine: the
// configuration from the stand-in server's client-files mode, the files
// downloaded and verified, and the client started from the install folder.
#include "launcher/clientfiles/LaunchClientFiles.h"
#include "launcher/launch/LauncherTask.h"
#include "launcher/launch/TestLaunch.h"

#include "DevSigningKey.h"
#include "support/StandinServer.h"
#include "support/TempDir.h"
#include "tools/dev-signer/DevSigner.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

namespace kv {

namespace {

using namespace std::chrono_literals;

// Members are constructed in declaration order, so files, which takes launch's config, preferences
// and errors, must stay declared after launch, and served after home.
class LaunchClientFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a usable development key at KV_DEV_SIGNING_KEY_PATH the test is skipped instead
        // of failed.
        if (!DevSigner(KV_DEV_SIGNING_KEY_PATH).IsOk())
            GTEST_SKIP() << "no development private key in this build";
        // The real client files are handed to the launch before any launch thread starts.
        launch.clientFiles = &files;
        ASSERT_EQ(mkdir(served.c_str(), 0755), 0);
        // game holds 200000 'g' bytes plus "end" (200003 bytes); data.pak holds 3 << 20 = 3145728
        // 'd' bytes, the size checked once it is installed.
        ASSERT_TRUE(WriteWholeFile(served + "/game", std::string(200000, 'g') + "end"));
        ASSERT_TRUE(WriteWholeFile(served + "/data.pak", std::string(3 << 20, 'd')));
        ASSERT_TRUE(WriteWholeFile(home / "base.txt", "launcher_version=224\nlauncher_sub_version=1\n"));
    }

    void TearDown() override {
        // Stops the launch task first and the client files second; this runs after every test,
        // including one that failed midway.
        launch.Task().Stop();
        files.Stop();
    }

    void Run(std::vector<std::string> flags = {}) {
        // The base flags go first, so a test's own flags follow them on the server's command line.
        flags.insert(flags.begin(), {"--config", home / "base.txt", "--config-utf8", "--client-files", served,
                                     "--binary-name", "game"});
        ASSERT_TRUE(server.Start(flags)) << server.Error();
        // Points the launch at the server's HTTP port on the loopback address.
        launch.settings.configUri = "kv-launch://127.0.0.1:" + std::to_string(server.HttpPort()) + "/game_config.ws";
        launch.Task().StartThread();
        // WaitForEnd is false when the launch neither failed nor started the client.
        ASSERT_TRUE(launch.WaitForEnd()) << "the launch neither failed nor started the client";
    }

    TempDir home;
    const std::string served = home / "served";
    TestLaunch launch{home.Path()};
    // The real client files, reporting their fatal errors through the task.
    LaunchClientFiles files{
        launch.config.View(), launch.preferences, launch.taskErrors,
        LaunchClientFiles::Environment{launch.cacheFolder + "/launcher", false}};
    StandinServer server;
};

TEST_F(LaunchClientFilesTest, FilesArriveAndTheClientStartsFromTheInstallFolder) {
    Run();
    // On failure, prints the exit code and sub code of the first fatal error.
    ASSERT_TRUE(launch.fatalErrors.Errors().empty())
        << ToExitCode(launch.fatalErrors.Errors()[0].fatalCode) << "," << launch.fatalErrors.Errors()[0].subCode;
    ASSERT_TRUE(launch.starter.Started());
    const std::string install = launch.cacheFolder + "/launcher";
    // The install folder is the same folder that was passed to LaunchClientFiles::Environment.
    EXPECT_EQ(launch.Task().InstallFolder(), install);
    EXPECT_EQ(launch.starter.Last().executable, install + "/game");
    struct stat status;
    ASSERT_EQ(stat((install + "/game").c_str(), &status), 0);
    // All three execute bits must be set on the file saved as the binary.
    EXPECT_EQ(status.st_mode & 0111, 0111u);
    ASSERT_EQ(stat((install + "/data.pak").c_str(), &status), 0);
    EXPECT_EQ(status.st_size, 3 << 20);
    const auto progress = launch.window.Progress();
    ASSERT_FALSE(progress.empty());
    // The first progress report is 0 out of 100.
    EXPECT_EQ(progress.front(), std::make_pair(int64_t{0}, int64_t{100}));
}

TEST_F(LaunchClientFilesTest, WrongDigestIsFatal14AndTheClientNeverStarts) {
    Run({"--wrong-digest", "data.pak"});
    const auto fatals = launch.fatalErrors.Errors();
    ASSERT_FALSE(fatals.empty());
    EXPECT_EQ(fatals[0].fatalCode, FatalCode::Digest);
    EXPECT_EQ(fatals[0].messageKey, "err_save_file");
    EXPECT_FALSE(launch.starter.Started());
}

// The launch's stop while a transfer hangs ends every job soon, without an error.
TEST_F(LaunchClientFilesTest, StopOfTheLaunchDuringADownloadEndsTheJobsWithoutError) {
    // Same flags as Run plus a stall of data.pak, started here without Run because Run waits for
    // the launch to end.
    ASSERT_TRUE(server.Start({"--config", home / "base.txt", "--config-utf8", "--client-files", served, "--binary-name",
                              "game", "--fault-match", "data.pak", "--stall-after", "20"}))
        << server.Error();
    launch.settings.configUri = "kv-launch://127.0.0.1:" + std::to_string(server.HttpPort()) + "/game_config.ws";
    launch.Task().StartThread();
    ASSERT_TRUE(server.WaitForLogLines(3));  // the document and both files asked for
    // The stalled transfer keeps the jobs from all having ended before the stop.
    EXPECT_FALSE(files.AllEnded());
    const auto start = std::chrono::steady_clock::now();
    launch.Task().Stop();
    // The stop itself must return within 2 seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_TRUE(files.AllEnded());
    EXPECT_TRUE(launch.fatalErrors.Errors().empty());
    EXPECT_FALSE(launch.starter.Started());
    // The stalled file was never installed.
    EXPECT_FALSE(std::filesystem::exists(launch.cacheFolder + "/launcher/data.pak"));
}

}  // namespace

}  // namespace kv
