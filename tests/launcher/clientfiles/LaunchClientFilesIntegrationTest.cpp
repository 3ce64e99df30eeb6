// The client-file states inside the real launch state machine: the
// configuration from the stand-in server's client-files mode, the files
// downloaded and verified, and the client started from the install folder.
#include "launcher/clientfiles/LaunchClientFiles.h"
#include "launcher/launch/LauncherTask.h"
#include "launcher/launch/TestLaunchHost.h"

#include "DevSigningKey.h"
#include "support/StandinServer.h"
#include "support/TempDir.h"
#include "tools/dev-signer/DevSigner.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The test host with the application's client-file step in place of its own.
class ClientFilesLaunchHost : public TestLaunchHost {
public:
    void StartClientDownloads() override { files->StartClientDownloads(); }
    bool AllDownloadsDone() const override { return files->AllDownloadsDone(); }
    void DownloadProgress(uint64_t& done, uint64_t& total) const override { files->DownloadProgress(done, total); }

    LaunchClientFiles* files = nullptr;
};

class LaunchClientFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!DevSigner(KV_DEV_SIGNING_KEY_PATH).IsOk())
            GTEST_SKIP() << "no development private key in this build";
        host.task = &task;
        host.files = &files;
        host.cacheFolder = home / "cache";
        host.userFolder = home / "user";
        ASSERT_EQ(mkdir(served.c_str(), 0755), 0);
        ASSERT_TRUE(WriteWholeFile(served + "/game", std::string(200000, 'g') + "end"));
        ASSERT_TRUE(WriteWholeFile(served + "/data.pak", std::string(3 << 20, 'd')));
        ASSERT_TRUE(WriteWholeFile(home / "base.txt", "launcher_version=224\nlauncher_sub_version=1\n"));
    }

    void TearDown() override
    {
        task.Stop();
        files.Stop();
    }

    void Run(std::vector<std::string> flags = {})
    {
        flags.insert(flags.begin(), {"--config", home / "base.txt", "--config-utf8", "--client-files", served,
                                     "--binary-name", "game"});
        ASSERT_TRUE(server.Start(flags)) << server.Error();
        host.configUri = "kv-launch://127.0.0.1:" + std::to_string(server.HttpPort()) + "/game_config.ws";
        task.StartThread();
        ASSERT_TRUE(host.WaitForEnd()) << "the launch neither failed nor started the client";
    }

    TempDir home;
    const std::string served = home / "served";
    ClientFilesLaunchHost host;
    LauncherTask task{host};
    LaunchClientFiles files{task, host};
    StandinServer server;
};

TEST_F(LaunchClientFilesTest, FilesArriveAndTheClientStartsFromTheInstallFolder)
{
    Run();
    ASSERT_TRUE(host.Fatals().empty()) << host.Fatals()[0].code << "," << host.Fatals()[0].subCode;
    ASSERT_TRUE(host.ClientStarted());
    const std::string install = host.cacheFolder + "/launcher";
    EXPECT_EQ(task.installFolder, install);
    EXPECT_EQ(host.ClientExecutable(), install + "/game");
    struct stat status;
    ASSERT_EQ(stat((install + "/game").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0111, 0111u);
    ASSERT_EQ(stat((install + "/data.pak").c_str(), &status), 0);
    EXPECT_EQ(status.st_size, 3 << 20);
    const auto progress = host.Progress();
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), std::make_pair(int64_t{0}, int64_t{100}));
}

TEST_F(LaunchClientFilesTest, WrongDigestIsFatal14AndTheClientNeverStarts)
{
    Run({"--wrong-digest", "data.pak"});
    const auto fatals = host.Fatals();
    ASSERT_FALSE(fatals.empty());
    EXPECT_EQ(fatals[0].code, 14u);
    EXPECT_EQ(fatals[0].message, "err_save_file");
    EXPECT_FALSE(host.ClientStarted());
}

} // namespace
