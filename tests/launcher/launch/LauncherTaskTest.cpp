// Launch states driven step by step on the test's thread: the configuration
// URI's fatal errors, the graphics mode, the folder probe and the update
// hand-over.
#include "TestLaunch.h"

#include "launcher/launch/LauncherTask.h"
#include "launcher/settings/BuiltinText.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <thread>

namespace kv {

namespace {

class TaskFixture : public testing::Test {
protected:
    // Steps from the first state until the task leaves the URI's resolution or gives up there.
    void ResolveWith(const std::string& configUri) {
        launch.settings.configUri = configUri;
        for (int i = 0; i < 3; ++i)
            launch.Task().Step();
    }

    // Expected message keys are read from the same preferences store the task uses, so the tests
    // compare against whatever built-in text that store holds rather than a fixed string.
    std::string Text(BuiltinTextId id) { return launch.preferences.Text(id); }

    TempDir home;
    TestLaunch launch{home.Path()};
};

// An empty URI gives exactly one fatal error, MissingConfigUri with sub-code 0, and ends the task
// in Finished.
TEST_F(TaskFixture, EmptyConfigUriIsFatal2) {
    ResolveWith("");
    const auto fatals = launch.fatalErrors.Errors();
    ASSERT_EQ(fatals.size(), 1u);
    EXPECT_EQ(fatals[0].fatalCode, FatalCode::MissingConfigUri);
    EXPECT_EQ(fatals[0].subCode, 0);
    EXPECT_EQ(fatals[0].messageKey, Text(BuiltinTextId::MissingConfigUri));
    EXPECT_EQ(launch.Task().State(), LaunchState::Finished);
}

TEST_F(TaskFixture, UnusableConfigUriIsFatal3WithItsSubCode) {
    // Sub-codes by case: a scheme outside the accepted ones (ftp, upper-case HTTP, none at all)
    // gives 1. A "$(" placeholder with no colon gives 2. A "$(Name:" placeholder left unclosed
    // gives 3.
    const std::pair<const char*, int32_t> cases[] = {
        {"ftp://host/x", 1},           {"HTTP://host/x", 1},        {"host/x", 1},
        {"https://h/$(", 2},           {"https://h/$(Language", 2}, {"https://h/$(Language:", 3},
        {"https://h/$(Language:0", 3},
    };
    for (const auto& [uri, subCode] : cases) {
        // Each case gets its own home and launch, so every case starts from the first state with
        // no fatal errors left from an earlier case.
        TempDir caseHome;
        TestLaunch caseLaunch{caseHome.Path()};
        caseLaunch.settings.configUri = uri;
        LauncherTask& caseTask = caseLaunch.Task();
        for (int i = 0; i < 3; ++i)
            caseTask.Step();
        const auto fatals = caseLaunch.fatalErrors.Errors();
        // Streaming the URI into each expectation names the failing case in the gtest output.
        ASSERT_EQ(fatals.size(), 1u) << uri;
        EXPECT_EQ(fatals[0].fatalCode, FatalCode::InvalidConfigUri) << uri;
        EXPECT_EQ(fatals[0].subCode, subCode) << uri;
        EXPECT_EQ(fatals[0].messageKey, Text(BuiltinTextId::InvalidConfigUri));
        EXPECT_EQ(caseTask.State(), LaunchState::Finished) << uri;
    }
}

// Three steps take the task from its first state through the URI's resolution. After them each
// test here finds it Finished with one fatal error, at StartConfigRequest, or still at
// ResolveConfigUrl.
TEST_F(TaskFixture, GraphicsModeChoosesTheBinaryType) {
    launch.preferences.Set("Language", "2");
    // Traced: with the preference Language set to "2", the scheme kv-launch becomes http and
    // "$(Language:0)" becomes "2". Then "?binaryType=2" is appended for the normal graphics mode.
    ResolveWith("kv-launch://host/k=5/l=$(Language:0)/x");
    EXPECT_EQ(launch.Task().ConfigUrl(), "http://host/k=5/l=2/x?binaryType=2");
    EXPECT_EQ(launch.Task().State(), LaunchState::StartConfigRequest);
    EXPECT_EQ(launch.Task().ChosenBinaryType(), BinaryType::Normal);

    TempDir compatHome;
    TestLaunch compat{compatHome.Path()};
    // In compatibility mode kv-launchs becomes https. "binaryType=6" is joined with '&' because
    // the URL already has a query. The query's pairs a=1 and b=2 are passed to the client as
    // trailing words of its command line.
    compat.graphics.mode = GraphicsMode::Compatibility;
    compat.settings.configUri = "kv-launchs://host/c?a=1&b=2";
    LauncherTask& compatTask = compat.Task();
    for (int i = 0; i < 3; ++i)
        compatTask.Step();
    EXPECT_EQ(compatTask.ConfigUrl(), "https://host/c?a=1&b=2&binaryType=6");
    EXPECT_EQ(compatTask.ChosenBinaryType(), BinaryType::Compatibility);
    const QueryPairs pairs{{"a", "1"}, {"b", "2"}};
    EXPECT_EQ(compatTask.ClientQueryPairs(), pairs);
    const std::string commandLine = compatTask.ClientCommandLine();
    EXPECT_TRUE(commandLine.ends_with(" a 1 b 2")) << commandLine;
}

// With no usable adapter the task stays in ResolveConfigUrl with no binary type chosen and no URL
// built.
TEST_F(TaskFixture, NoUsableAdapterLeavesTheTaskInState3) {
    launch.graphics.mode = GraphicsMode::Unusable;
    ResolveWith("https://host/x");
    EXPECT_EQ(launch.Task().State(), LaunchState::ResolveConfigUrl);
    EXPECT_EQ(launch.Task().ChosenBinaryType(), BinaryType::None);
    EXPECT_TRUE(launch.Task().ConfigUrl().empty());
}

TEST(ConfigFetchProgress, EarlierAttemptsCountAsWholeTimeOuts) {
    using Pair = std::pair<int32_t, int32_t>;
    // In these cases each earlier attempt counts as one whole 10000 and the current attempt's
    // elapsed value is added. The total is five such attempts. For example (3, 1234, 10) gives 2 ×
    // 10000 + 1234 = 21234 of 50000.
    EXPECT_EQ(LauncherTask::ConfigFetchProgress(1, 0, 10), (Pair{0, 50000}));
    EXPECT_EQ(LauncherTask::ConfigFetchProgress(3, 0, 10), (Pair{20000, 50000}));
    EXPECT_EQ(LauncherTask::ConfigFetchProgress(3, 1234, 10), (Pair{21234, 50000}));
    EXPECT_EQ(LauncherTask::ConfigFetchProgress(5, 9999, 10), (Pair{49999, 50000}));
}

TEST_F(TaskFixture, MissingFolderPassesTheProbe) {
    LauncherTask& task = launch.Task();
    // A folder that does not exist yet passes the probe and raises nothing.
    EXPECT_TRUE(task.CheckFolderWritable(home / "missing"));
    EXPECT_TRUE(launch.fatalErrors.Errors().empty());
}

TEST_F(TaskFixture, WritableFolderAndSubfolderPassAndLeaveNoProbeFile) {
    LauncherTask& task = launch.Task();
    std::filesystem::create_directories(home / "cache/Kelvane");
    EXPECT_TRUE(task.CheckFolderWritable(home / "cache"));
    EXPECT_TRUE(launch.fatalErrors.Errors().empty());
    // The probe writes into the folder and into its product subfolder, and must remove its probe
    // file from both afterwards.
    EXPECT_FALSE(std::filesystem::exists(home / "cache/.corvell_launcher"));
    EXPECT_FALSE(std::filesystem::exists(home / "cache/Kelvane/.corvell_launcher"));
}

TEST_F(TaskFixture, FolderThatIsAFileIsFatal19WithENOTDIR) {
    LauncherTask& task = launch.Task();
    // A regular file where the folder should be fails the probe. The fatal error carries ENOTDIR
    // and the path, and the task ends.
    ASSERT_TRUE(WriteWholeFile(home / "cache", "x"));
    EXPECT_FALSE(task.CheckFolderWritable(home / "cache"));
    const auto fatals = launch.fatalErrors.Errors();
    ASSERT_EQ(fatals.size(), 1u);
    EXPECT_EQ(fatals[0].fatalCode, FatalCode::FolderNotWritable);
    EXPECT_EQ(fatals[0].messageKey, Text(BuiltinTextId::Error));
    EXPECT_EQ(fatals[0].errorPair.code, ENOTDIR);
    EXPECT_EQ(fatals[0].detailPath, home / "cache");
    EXPECT_EQ(task.State(), LaunchState::Finished);
}

TEST_F(TaskFixture, ProductSubfolderThatIsAFileIsReportedWithItsPath) {
    LauncherTask& task = launch.Task();
    std::filesystem::create_directories(home / "cache");
    ASSERT_TRUE(WriteWholeFile(home / "cache/Kelvane", "x"));
    EXPECT_FALSE(task.CheckFolderWritable(home / "cache"));
    const auto fatals = launch.fatalErrors.Errors();
    ASSERT_EQ(fatals.size(), 1u);
    EXPECT_EQ(fatals[0].errorPair.code, ENOTDIR);
    // When only the product subfolder is a file, the detail path names that subfolder, not the
    // folder passed in.
    EXPECT_EQ(fatals[0].detailPath, home / "cache/Kelvane");
}

TEST_F(TaskFixture, FolderWithoutWriteRightIsFatal19WithTheErrorAndPath) {
    // Tests run as root, where nothing is refused: probe as another user.
    const std::string folder = home / "locked";
    std::filesystem::create_directories(folder);
    ::chmod(home.Path().c_str(), 0755);
    ::chmod(folder.c_str(), 0755);
    const pid_t child = ::fork();
    if (child == 0) {
        // The group is dropped before the user id, since a process that has already given up root
        // could no longer change its group. Status 90 marks a failed drop and 91 a wrong result.
        if (::getuid() == 0 && (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0))
            ::_exit(90);
        // The child builds its own launch and reports through _exit. gtest assertions made in a
        // forked child would not reach the parent.
        TestLaunch child{home.Path()};
        const bool passed = child.Task().CheckFolderWritable(folder);
        const auto fatals = child.fatalErrors.Errors();
        const bool right = !passed && fatals.size() == 1 && fatals[0].fatalCode == FatalCode::FolderNotWritable &&
                           fatals[0].detailPath == folder && fatals[0].errorPair.code == EACCES;
        ::_exit(right ? 0 : 91);
    }
    int status = 0;
    // The parent learns the child's result only from the exit status, so anything but a normal
    // exit with 0 fails the test.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(TaskFixture, CacheFolderFailureSkipsTheUserFolder) {
    LauncherTask& task = launch.Task();
    ASSERT_TRUE(WriteWholeFile(launch.cacheFolder, "x"));
    ASSERT_TRUE(WriteWholeFile(launch.userFolder, "x"));
    // Both folders are files, yet exactly one error naming the cache folder is raised. The
    // CheckFolders step stops at the first folder that fails.
    LauncherTaskTestAccess::SetState(task, LaunchState::CheckFolders);
    task.Step();
    const auto fatals = launch.fatalErrors.Errors();
    ASSERT_EQ(fatals.size(), 1u);
    EXPECT_EQ(fatals[0].detailPath, launch.cacheFolder);
}

TEST_F(TaskFixture, UpdateAnswerGivenBeforeTheTaskWaitsIsNotLost) {
    LauncherTask& task = launch.Task();
    launch.dialogs.updateOffered = true;
    launch.updateAnswer.Give(UpdateChoice::Install);  // too early: cleared when the offer opens
    LauncherTaskTestAccess::SetState(task, LaunchState::OfferUpdate);
    // The thread waits until the dialog has been shown, so its answer arrives while Step is
    // blocked waiting on the main thread.
    std::thread answer([this] {
        while (launch.dialogs.UpdatesShown() == 0)
            std::this_thread::yield();
        launch.updateAnswer.Give(UpdateChoice::Install);
    });
    task.Step();
    answer.join();
    // Install moves the task on to the setup download without asking the launcher to exit.
    EXPECT_EQ(task.State(), LaunchState::StartSetupDownload);
    EXPECT_EQ(launch.exit.ExitCalls(), 0);
    LauncherTaskTestAccess::SetState(task, LaunchState::OfferUpdate);
    task.Step();  // offered once only
    EXPECT_EQ(launch.dialogs.UpdatesShown(), 1);
}

TEST_F(TaskFixture, DeclinedOrClosedUpdateEndsTheLauncher) {
    // Quitting and closing the dialog (None) both finish the task and ask the launcher to exit at
    // least once. Each answer runs on a fresh launch.
    for (const UpdateChoice answer : {UpdateChoice::Quit, UpdateChoice::None}) {
        TempDir updateHome;
        TestLaunch update{updateHome.Path()};
        LauncherTask& updateTask = update.Task();
        update.dialogs.updateOffered = true;
        LauncherTaskTestAccess::SetState(updateTask, LaunchState::OfferUpdate);
        std::thread dialog([&] {
            while (update.dialogs.UpdatesShown() == 0)
                std::this_thread::yield();
            update.updateAnswer.Give(answer);
        });
        updateTask.Step();
        dialog.join();
        EXPECT_EQ(updateTask.State(), LaunchState::Finished) << static_cast<int>(answer);
        EXPECT_GT(update.exit.ExitCalls(), 0) << static_cast<int>(answer);
    }
}

TEST_F(TaskFixture, StopWakesATaskWaitingForTheUpdateAnswer) {
    launch.dialogs.updateOffered = true;
    launch.settings.configUri = "http://127.0.0.1:9/x";
    LauncherTask& task = launch.Task();
    LauncherTaskTestAccess::SetState(task, LaunchState::OfferUpdate);
    // Here the task runs on its own thread and blocks waiting for the update answer. Stop must
    // wake it and return in less than kStopWaitMs, leaving the task Finished.
    task.StartThread();
    while (launch.dialogs.UpdatesShown() == 0)
        std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    task.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(LauncherTask::kStopWaitMs));
    EXPECT_EQ(task.State(), LaunchState::Finished);
}

TEST_F(TaskFixture, StopOfATaskThatNeverStartedReturnsAtOnce) {
    LauncherTask& task = launch.Task();
    const auto start = std::chrono::steady_clock::now();
    // A task whose thread was never started must not make Stop wait, so it returns within 100 ms.
    task.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

}  // namespace

}  // namespace kv
