#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

#include "FakeClientHost.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;

const std::string kStandin = std::string(KV_BUILD_DIR) + "/tools/standin-client/standin-client";
constexpr std::uint64_t kLauncherPid = 0xABC0;

// A launcher's client link and process around the stand-in client.
class ClientProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
        host.link = &link;
        link.Start();
    }
    void TearDown() override {
        host.process.FinishForExit(5s);
        host.RunUi();
        host.link = nullptr;
    }
    int Launch(std::vector<std::string> parameters) {
        for (const char* word : {"record", "", "launcher", "ABC0"}) parameters.push_back(word);
        parameters[parameters.size() - 3] = record;
        return host.process.Launch(kStandin, parameters);
    }
    bool Ready() { return host.RunUiUntil([&] { return link.LinkState() == ClientLink::kReady; }); }
    // Waits for the client to end and for its exit code to be taken.
    bool Ended() { return host.RunUiUntil([&] { return !host.process.Running() && host.Count("ExitLauncher") + host.Count("ShowGraphicsPrompt true") + host.Count("ShowLauncherMessage " + kKeptText) > 0; }); }

    const std::string kKeptText =
        "Launcher kept open to review console log. You can disable this feature in Launcher options";
    TempDir dir;
    std::string record = dir / "record";
    FakeClientHost host;
    ClientLink link{host, kLauncherPid};
};

TEST_F(ClientProcessTest, ExitCodeIsPassedThroughAndArgumentsArrive) {
    ASSERT_EQ(Launch({"scenario", "normal", "exitcode", "7", "quoted", "a \"b\" c"}), 0);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(host.exitCode, 7);
    EXPECT_EQ(host.Count("ExitLauncher"), 1);
    EXPECT_EQ(host.Count("ShowGraphicsPrompt true"), 0);
    std::string text;
    ASSERT_TRUE(ReadWholeFile(record, text));
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "args [scenario] [normal] [exitcode] [7] [quoted] [a \"b\" c] [record] [" + record + "] [launcher] [ABC0]");
}

TEST_F(ClientProcessTest, ExitBelowQuarterLeadsToTheGraphicsPrompt) {
    ASSERT_EQ(Launch({"scenario", "early", "exitcode", "3"}), 0);
    ASSERT_TRUE(Ended());
    EXPECT_TRUE(host.Logged("ShowGraphicsPrompt true"));
    EXPECT_EQ(host.Count("ShowLauncherMessage zel_graphics_prompt1"), 1);
    EXPECT_EQ(host.Count("ExitLauncher"), 0);
    EXPECT_EQ(host.exitCode, 3);
}

TEST_F(ClientProcessTest, ReportedProblemsLeadToTheGraphicsPrompt) {
    ASSERT_EQ(Launch({"scenario", "problems"}), 0);
    ASSERT_TRUE(Ended());
    EXPECT_TRUE(host.Logged("ShowGraphicsPrompt true"));
    EXPECT_EQ(link.ProblemCount(), 1);
}

TEST_F(ClientProcessTest, MalformedFramesAreSurvivedAndTheRunEndsNormally) {
    ASSERT_EQ(Launch({"scenario", "malformed", "exitcode", "9"}), 0);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(host.Count("ExitLauncher"), 1);
    EXPECT_EQ(host.exitCode, 9);
    EXPECT_EQ(link.LoadingPercent(), 100);
}

TEST_F(ClientProcessTest, CrashIsReportedAsSignalExitCode) {
    ASSERT_EQ(Launch({"scenario", "crash"}), 0);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(host.exitCode, 128 + 6);
    EXPECT_EQ(host.Count("ExitLauncher"), 1);  // never served: no prompt
}

TEST_F(ClientProcessTest, VersionFiveIsFatalTwentyOne) {
    ASSERT_EQ(Launch({"scenario", "badversion", "linger", "300"}), 0);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(host.Count("Fatal zel_bad_version 21"), 1);
    EXPECT_EQ(link.LinkState(), ClientLink::kHandshake);
    std::string text;
    ASSERT_TRUE(ReadWholeFile(record, text));
    EXPECT_EQ(text.find("recv"), std::string::npos);  // no reply reached the client
}

TEST_F(ClientProcessTest, MissingExecutableStoresTwoHundredFiftyFiveBeforeEnding) {
    EXPECT_EQ(host.process.Launch(dir / "missing-client", {}), 2);
    host.RunUi();
    EXPECT_EQ(host.Log(), (std::vector<std::string>{"SetExitCode 255", "ExitLauncher"}));
    EXPECT_FALSE(host.process.Running());
}

// A copy of a real program whose ELF interpreter is a damaged file: starting
// it fails the way a broken library does. Empty when it cannot be made here.
std::string ProgramWithDamagedLoader(const TempDir& dir) {
    const std::string loader = "/lib64/ld-linux-x86-64.so.2";
    std::string program, damaged = dir / "ld";
    if (!ReadWholeFile("/bin/true", program) || damaged.size() > loader.size()) return {};
    const std::size_t at = program.find(loader);
    if (at == std::string::npos || program.find(loader, at + 1) != std::string::npos) return {};
    program.replace(at, loader.size(), std::string(loader.size() - damaged.size(), '/') + damaged);
    const std::string path = dir / "client";
    if (!WriteWholeFile(damaged, std::string(8192, 'x')) || !WriteWholeFile(path, program)) return {};
    chmod(damaged.c_str(), 0755);
    chmod(path.c_str(), 0755);
    return path;
}

TEST_F(ClientProcessTest, DamagedLibraryLeadsToTheGraphicsPrompt) {
    const std::string client = ProgramWithDamagedLoader(dir);
    if (client.empty()) GTEST_SKIP() << "no program to damage here";
    EXPECT_EQ(host.process.Launch(client, {}), 1154);
    host.RunUi();
    EXPECT_EQ(host.Log(), (std::vector<std::string>{"SetExitCode 255", "ShowGraphicsPrompt true"}));
}

TEST_F(ClientProcessTest, DamagedLibraryUnderSteamOnlyStoresTheExitCode) {
    const std::string client = ProgramWithDamagedLoader(dir);
    if (client.empty()) GTEST_SKIP() << "no program to damage here";
    host.steam = true;
    EXPECT_EQ(host.process.Launch(client, {}), 1154);
    host.RunUi();
    EXPECT_EQ(host.Log(), std::vector<std::string>{"SetExitCode 255"});
}

TEST_F(ClientProcessTest, IgnoredCloseEndsInThirteenThirtySevenAfterTheCountdown) {
    ASSERT_EQ(Launch({"scenario", "ignoreclose"}), 0);
    ASSERT_TRUE(host.Logged("HideLauncherWindow"));
    const auto start = std::chrono::steady_clock::now();
    link.RequestQuit();
    EXPECT_TRUE(link.CloseRequested());
    ASSERT_TRUE(host.Logged("SetExitCode 1337"));
    // Eleven counted ticks of more than 250 ms each.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 2750ms);
    ASSERT_TRUE(Ended());
}

TEST_F(ClientProcessTest, StoppedKillTimerLetsTheClientEndInItsOwnTime) {
    ASSERT_EQ(Launch({"scenario", "stopkill", "linger", "3500", "exitcode", "5"}), 0);
    ASSERT_TRUE(host.Logged("HideLauncherWindow"));
    link.RequestQuit();
    ASSERT_TRUE(host.Logged("SetExitCode 5", 8s));
    EXPECT_TRUE(link.KillTimerStopped());
    EXPECT_EQ(host.Count("SetExitCode 1337"), 0);
}

TEST_F(ClientProcessTest, RestartedCountdownKeepsTheClientAlive) {
    ASSERT_EQ(Launch({"scenario", "restartkill", "linger", "4000", "exitcode", "6"}), 0);
    ASSERT_TRUE(host.Logged("HideLauncherWindow"));
    link.RequestQuit();
    ASSERT_TRUE(host.Logged("SetExitCode 6", 9s));
    EXPECT_EQ(host.Count("SetExitCode 1337"), 0);
}

TEST_F(ClientProcessTest, ConsoleKeptOpenWhenPersistenceIsSet) {
    host.config["console"] = "1";
    host.preferences["console_persistence"] = "1";
    ASSERT_EQ(Launch({"scenario", "normal"}), 0);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(host.Count("ShowLauncherMessage " + kKeptText), 1);
    EXPECT_EQ(host.Count("ExitLauncher"), 0);
}

TEST_F(ClientProcessTest, ConsoleWithoutPersistenceEnds) {
    host.config["console"] = "1";
    ASSERT_EQ(Launch({"scenario", "normal"}), 0);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(host.Count("ExitLauncher"), 1);
}

TEST_F(ClientProcessTest, QuitRequestFromTheClientClosesIt) {
    ASSERT_EQ(Launch({"scenario", "quit", "exitcode", "4"}), 0);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(host.exitCode, 4);
    EXPECT_TRUE(link.CloseRequested());
}

TEST_F(ClientProcessTest, FolderSizesAndRealFileMoves) {
    const std::string cache = dir / "cache", user = dir / "user";
    std::filesystem::create_directories(cache + "/sub");
    std::filesystem::create_directories(user);
    ASSERT_TRUE(WriteWholeFile(cache + "/sub/a", std::string(1000, 'a')));
    ASSERT_TRUE(WriteWholeFile(user + "/b", std::string(24, 'b')));
    host.preferences["cache_folder"] = cache;
    host.preferences["user_folder"] = user;
    ASSERT_EQ(Launch({"scenario", "moves"}), 0);
    ASSERT_TRUE(Ready());
    EXPECT_TRUE(link.RequestFolderSizes());
    ASSERT_TRUE(host.RunUiUntil([&] { return link.CacheFolderBytes() == 1000; }));
    EXPECT_EQ(link.UserFolderBytes(), 24u);

    const std::string newCache = dir / "cache2", newUser = dir / "user2";
    EXPECT_TRUE(link.SendMoveFolders(newCache, newUser));
    ASSERT_TRUE(host.Logged("EndFileMoves"));
    EXPECT_EQ(host.Count("BeginFileMoves"), 1);
    EXPECT_EQ(host.Count("QueueFileMove " + cache + " -> " + newCache), 1);
    EXPECT_EQ(host.Count("OnFileMoveResult 0 0 " + user + " -> " + newUser), 1);
    EXPECT_TRUE(std::filesystem::exists(newCache + "/sub/a"));
    EXPECT_FALSE(std::filesystem::exists(user));
    link.RequestQuit();
    ASSERT_TRUE(Ended());
}

TEST_F(ClientProcessTest, ExitNeverWaitsLongForAHungClient) {
    ASSERT_EQ(Launch({"scenario", "ignoreclose"}), 0);
    ASSERT_TRUE(Ready());
    const auto start = std::chrono::steady_clock::now();
    host.process.FinishForExit(200ms);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_FALSE(host.process.Running());
    EXPECT_EQ(host.exitCode, ClientProcess::kKillExitCode);
}

}  // namespace
