// Launch states driven step by step on the test's thread: the configuration
// URI's fatal errors, the graphics mode, the folder probe and the update
// hand-over.
#include "TestLaunchHost.h"

#include "launcher/launch/LauncherTask.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <thread>

namespace {

class TaskFixture : public testing::Test {
protected:
    void SetUp() override
    {
        host.task = &task;
        host.cacheFolder = home / "cache";
        host.userFolder = home / "user";
    }

    // Steps from state 1 until the task leaves state 3 or gives up there.
    void ResolveWith(const std::string& configUri)
    {
        host.configUri = configUri;
        for (int i = 0; i < 3; ++i)
            task.Step();
    }

    TempDir home;
    TestLaunchHost host;
    LauncherTask task{host};
};

TEST_F(TaskFixture, EmptyConfigUriIsFatal2)
{
    ResolveWith("");
    const auto fatals = host.Fatals();
    ASSERT_EQ(fatals.size(), 1u);
    EXPECT_EQ(fatals[0].code, 2u);
    EXPECT_EQ(fatals[0].subCode, 0);
    EXPECT_EQ(fatals[0].message, "text18");
    EXPECT_EQ(task.CurrentState(), kStateFinished);
}

TEST_F(TaskFixture, UnusableConfigUriIsFatal3WithItsSubCode)
{
    const std::pair<const char*, int32_t> cases[] = {
        {"ftp://host/x", 1}, {"HTTP://host/x", 1}, {"host/x", 1},
        {"https://h/$(", 2}, {"https://h/$(Language", 2},
        {"https://h/$(Language:", 3}, {"https://h/$(Language:0", 3},
    };
    for (const auto& [uri, subCode] : cases) {
        TestLaunchHost caseHost;
        LauncherTask caseTask{caseHost};
        caseHost.configUri = uri;
        for (int i = 0; i < 3; ++i)
            caseTask.Step();
        const auto fatals = caseHost.Fatals();
        ASSERT_EQ(fatals.size(), 1u) << uri;
        EXPECT_EQ(fatals[0].code, 3u) << uri;
        EXPECT_EQ(fatals[0].subCode, subCode) << uri;
        EXPECT_EQ(fatals[0].message, "text17");
        EXPECT_EQ(caseTask.CurrentState(), kStateFinished) << uri;
    }
}

TEST_F(TaskFixture, GraphicsModeChoosesTheBinaryType)
{
    host.SetPreferenceValue("Language", "2");
    ResolveWith("kv-launch://host/k=5/l=$(Language:0)/x");
    EXPECT_EQ(task.configUrl, "http://host/k=5/l=2/x?binaryType=2");
    EXPECT_EQ(task.launchState.load(), kStateStartConfigRequest);

    TestLaunchHost compatHost;
    LauncherTask compatTask{compatHost};
    compatHost.graphicsMode = 2;
    compatHost.configUri = "kv-launchs://host/c?a=1&b=2";
    for (int i = 0; i < 3; ++i)
        compatTask.Step();
    EXPECT_EQ(compatTask.configUrl, "https://host/c?a=1&b=2&binaryType=6");
    const QueryPairs pairs{{"a", "1"}, {"b", "2"}};
    EXPECT_EQ(compatTask.queryPairs, pairs);
    std::string commandLine;
    compatTask.BuildClientCommandLine(commandLine);
    EXPECT_TRUE(commandLine.ends_with(" a 1 b 2")) << commandLine;
}

TEST_F(TaskFixture, NoUsableAdapterLeavesTheTaskInState3)
{
    host.graphicsMode = 99;
    ResolveWith("https://host/x");
    EXPECT_EQ(task.launchState.load(), kStateResolveConfigUrl);
    EXPECT_EQ(task.binaryType.load(), -1);
    EXPECT_TRUE(task.configUrl.empty());
}

TEST(ConfigFetchProgress, EarlierAttemptsCountAsWholeTimeOuts)
{
    using Pair = std::pair<int32_t, int32_t>;
    EXPECT_EQ(LauncherTask::ConfigFetchProgress(1, 0, 10), (Pair{0, 50000}));
    EXPECT_EQ(LauncherTask::ConfigFetchProgress(3, 0, 10), (Pair{20000, 50000}));
    EXPECT_EQ(LauncherTask::ConfigFetchProgress(3, 1234, 10), (Pair{21234, 50000}));
    EXPECT_EQ(LauncherTask::ConfigFetchProgress(5, 9999, 10), (Pair{49999, 50000}));
}

TEST_F(TaskFixture, MissingFolderPassesTheProbe)
{
    EXPECT_TRUE(task.CheckFolderWritable(home / "missing"));
    EXPECT_TRUE(host.Fatals().empty());
}

TEST_F(TaskFixture, WritableFolderAndSubfolderPassAndLeaveNoProbeFile)
{
    std::filesystem::create_directories(home / "cache/Kelvane");
    EXPECT_TRUE(task.CheckFolderWritable(home / "cache"));
    EXPECT_TRUE(host.Fatals().empty());
    EXPECT_FALSE(std::filesystem::exists(home / "cache/.corvell_launcher"));
    EXPECT_FALSE(std::filesystem::exists(home / "cache/Kelvane/.corvell_launcher"));
}

TEST_F(TaskFixture, FolderThatIsAFileIsFatal19WithENOTDIR)
{
    ASSERT_TRUE(WriteWholeFile(home / "cache", "x"));
    EXPECT_FALSE(task.CheckFolderWritable(home / "cache"));
    const auto fatals = host.Fatals();
    ASSERT_EQ(fatals.size(), 1u);
    EXPECT_EQ(fatals[0].code, 19u);
    EXPECT_EQ(fatals[0].message, "text29");
    EXPECT_EQ(fatals[0].pair.code, ENOTDIR);
    EXPECT_EQ(fatals[0].path, home / "cache");
    EXPECT_EQ(task.CurrentState(), kStateFinished);
}

TEST_F(TaskFixture, ProductSubfolderThatIsAFileIsReportedWithItsPath)
{
    std::filesystem::create_directories(home / "cache");
    ASSERT_TRUE(WriteWholeFile(home / "cache/Kelvane", "x"));
    EXPECT_FALSE(task.CheckFolderWritable(home / "cache"));
    const auto fatals = host.Fatals();
    ASSERT_EQ(fatals.size(), 1u);
    EXPECT_EQ(fatals[0].pair.code, ENOTDIR);
    EXPECT_EQ(fatals[0].path, home / "cache/Kelvane");
}

TEST_F(TaskFixture, FolderWithoutWriteRightIsFatal19WithTheErrorAndPath)
{
    // Tests run as root, where nothing is refused: probe as another user.
    const std::string folder = home / "locked";
    std::filesystem::create_directories(folder);
    ::chmod(home.Path().c_str(), 0755);
    ::chmod(folder.c_str(), 0755);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::getuid() == 0 && (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0))
            ::_exit(90);
        TestLaunchHost childHost;
        LauncherTask childTask{childHost};
        const bool passed = childTask.CheckFolderWritable(folder);
        const auto fatals = childHost.Fatals();
        const bool right = !passed && fatals.size() == 1 && fatals[0].code == 19 && fatals[0].path == folder &&
                           fatals[0].pair.code == EACCES;
        ::_exit(right ? 0 : 91);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(TaskFixture, CacheFolderFailureSkipsTheUserFolder)
{
    ASSERT_TRUE(WriteWholeFile(host.cacheFolder, "x"));
    ASSERT_TRUE(WriteWholeFile(host.userFolder, "x"));
    task.launchState = kStateCheckFolders;
    task.Step();
    const auto fatals = host.Fatals();
    ASSERT_EQ(fatals.size(), 1u);
    EXPECT_EQ(fatals[0].path, host.cacheFolder);
}

TEST_F(TaskFixture, UpdateAnswerGivenBeforeTheTaskWaitsIsNotLost)
{
    host.offerUpdateDialog = true;
    task.AnswerUpdate(LauncherTask::kInstallAnswer);  // too early: cleared when the offer opens
    task.launchState = kStateOfferUpdate;
    std::thread answer([this] {
        while (host.UpdateDialogsShown() == 0)
            std::this_thread::yield();
        task.AnswerUpdate(LauncherTask::kInstallAnswer);
    });
    task.Step();
    answer.join();
    EXPECT_EQ(task.launchState.load(), kStateStartSetupDownload);
    EXPECT_FALSE(host.ExitRequested());
    task.launchState = kStateOfferUpdate;
    task.Step();  // offered once only
    EXPECT_EQ(host.UpdateDialogsShown(), 1);
}

TEST_F(TaskFixture, DeclinedOrClosedUpdateEndsTheLauncher)
{
    for (const int32_t answer : {5104, -1}) {
        TestLaunchHost updateHost;
        LauncherTask updateTask{updateHost};
        updateHost.offerUpdateDialog = true;
        updateTask.launchState = kStateOfferUpdate;
        std::thread dialog([&] {
            while (updateHost.UpdateDialogsShown() == 0)
                std::this_thread::yield();
            updateTask.AnswerUpdate(answer);
        });
        updateTask.Step();
        dialog.join();
        EXPECT_EQ(updateTask.launchState.load(), kStateFinished) << answer;
        EXPECT_TRUE(updateHost.ExitRequested()) << answer;
    }
}

TEST_F(TaskFixture, StopWakesATaskWaitingForTheUpdateAnswer)
{
    host.offerUpdateDialog = true;
    host.configUri = "http://127.0.0.1:9/x";
    task.launchState = kStateOfferUpdate;
    task.StartThread();
    while (host.UpdateDialogsShown() == 0)
        std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    task.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(LauncherTask::kStopWaitMs));
    EXPECT_EQ(task.launchState.load(), kStateFinished);
}

TEST_F(TaskFixture, StopOfATaskThatNeverStartedReturnsAtOnce)
{
    const auto start = std::chrono::steady_clock::now();
    task.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

}  // namespace
