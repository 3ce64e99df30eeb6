/*
 * Integration tests that launch a real client executable, kStandin, through ClientProcess while a
 * ClientLink waits for its connection. They check exit codes, prompts, countdowns, file moves and
 * the requests the client sends. Launch appends arguments that make the client write a record
 * file, and tests read it to see what the client received. Work the link posts to the UI thread is
 * run by rig.ui.RunUntil or RunPending, so each wait polls for a logged outcome. TearDown stops
 * the link before finishing the process, because the pipe threads' end reaches the process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <csignal>

#include "support/ClientTestRig.h"
#include "support/TempDir.h"

namespace kv {

namespace {

using namespace std::chrono_literals;
using State = ClientLinkFacts::State;

// Scenario words passed to this executable choose how it behaves.
const std::string kStandin = std::string(KV_BUILD_DIR) + "/tools/standin-client/standin-client";
// Passed to the link, and given to the client as ABC0, its hex form, in Launch.
constexpr uint64_t kLauncherPid = 0xABC0;

// A launcher's client link and process around the stand-in client.
class ClientProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Points XDG_RUNTIME_DIR at this test's own temporary folder before the link starts.
        setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
        link.Start();
    }
    void TearDown() override {
        // The pipe threads go first: their end reaches the process, which is
        // destroyed before the link.
        link.Stop();
        // Gives a client that is still running up to 5 s. RunPending then runs whatever its end
        // posted.
        process.FinishForExit(5s);
        rig.ui.RunPending();
    }
    int Launch(std::vector<std::string> parameters) {
        // Appends record, an empty slot, launcher and ABC0. The slot three from the end is then
        // set to the record file's path.
        for (const char* word : {"record", "", "launcher", "ABC0"})
            parameters.push_back(word);
        parameters[parameters.size() - 3] = record;
        return process.Launch(kStandin, parameters, {});
    }
    bool Ready() {
        // RunUntil keeps running UI work until the predicate holds, and returns whether it did.
        return rig.ui.RunUntil([&] { return link.View().Facts().state == State::Ready; });
    }
    // Waits for the client to end and for its exit code to be taken.
    bool Ended() {
        // The run has ended only when the process is gone and one of three outcomes has been
        // logged: the exit, the graphics prompt or the kept-open console text.
        return rig.ui.RunUntil([&] {
            const int outcomes = Count("Exit.Exit") + Count("Dialogs.ShowGraphicsPrompt true") +
                                 Count("Window.SetStatusText " + kKeptText);
            return !process.Running() && outcomes > 0;
        });
    }
    int Count(const std::string& entry) const { return rig.log.Count(entry); }
    int32_t ExitCode() const { return rig.exit.ExitCode(); }

    const std::string kKeptText =
        "Launcher kept open to review console log. You can disable this feature in Launcher options";
    TempDir dir;
    // Declared after dir so that the temporary folder exists when the path is built.
    std::string record = dir / "record";
    ClientTestRig rig;
    MemoryPositions positions;
    // The link first: the process reads what it knows of the client.
    ClientLink link{rig.LinkServices(process, positions), kLauncherPid};
    // Built after link because it takes link.View().
    ClientProcess process{rig.ProcessServices(link.View())};
};

// Arguments arrive unchanged, including one with spaces and quotes. The record's first line lists
// them in order, ending with the four that Launch adds.
TEST_F(ClientProcessTest, ExitCodeIsPassedThroughAndArgumentsArrive) {
    ASSERT_EQ(Launch({"scenario", "normal", "exitcode", "7", "quoted", "a \"b\" c"}), 0);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(ExitCode(), 7);
    EXPECT_EQ(Count("Exit.Exit"), 1);
    EXPECT_EQ(Count("Dialogs.ShowGraphicsPrompt true"), 0);
    std::string text;
    ASSERT_TRUE(ReadWholeFile(record, text));
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "args [scenario] [normal] [exitcode] [7] [quoted] [a \"b\" c] [record] [" + record +
                  "] [launcher] [ABC0]");
}

// The launcher's end with the client still loading: its pipes close, and the
// client runs on to its own end, however long that takes; it is never ended
// for the launcher's sake, and no client can be started any more.
TEST_F(ClientProcessTest, EndOfTheLauncherWaitsForTheClientWithoutEndingIt) {
    // pace 350 keeps the client loading for about 3.5 s. After Stop, WaitForExit returns only once
    // the client ends by itself with 7, and a later Launch returns non-zero.
    ASSERT_EQ(Launch({"scenario", "normal", "exitcode", "7", "pace", "350"}), 0);
    ASSERT_TRUE(Ready());
    const auto start = std::chrono::steady_clock::now();
    link.Stop();
    process.WaitForExit();
    EXPECT_GE(std::chrono::steady_clock::now() - start, 3s) << "the client loads for 3.5 s";
    EXPECT_FALSE(process.Running());
    EXPECT_EQ(ExitCode(), 7) << "ended by the launcher";
    EXPECT_NE(process.Launch(kStandin, {"scenario", "normal"}, {}), 0) << "started after the end";
    EXPECT_FALSE(process.Running());
}

// A client that never connects cannot be told to close: the end serves the
// link while it waits, gives up after its limit and leaves the client running.
TEST_F(ClientProcessTest, EndLeavesAClientThatNeverConnectsRunning) {
    // connectdelay keeps the client from connecting during the test. WaitForExit calls the given
    // function while it waits and returns after its 400 ms limit.
    ASSERT_EQ(Launch({"scenario", "normal", "connectdelay", "60000"}), 0);
    int served = 0;
    const auto start = std::chrono::steady_clock::now();
    process.WaitForExit([&] { ++served; }, 400ms);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 400ms);
    EXPECT_GT(served, 0) << "the link was not served while waiting";
    // Signal 0 only checks that the process still exists. The next line ends the process so it
    // does not outlive the test.
    EXPECT_EQ(::kill(process.Pid(), 0), 0) << "the client was ended";
    EXPECT_EQ(Count("Exit.Exit"), 0);
    ::kill(process.Pid(), SIGKILL);
}

// One that is ready is waited for until it ends, however long past the limit.
TEST_F(ClientProcessTest, EndWaitsForAReadyClientPastTheLimit) {
    ASSERT_EQ(Launch({"scenario", "normal", "exitcode", "4", "pace", "100"}), 0);
    ASSERT_TRUE(Ready());
    // Even with a 0 ms limit, a Ready client is waited for until it ends with 4.
    process.WaitForExit([&] { rig.ui.RunPending(); }, 0ms);
    EXPECT_FALSE(process.Running());
    EXPECT_EQ(ExitCode(), 4);
}

TEST_F(ClientProcessTest, ExitBelowQuarterLeadsToTheGraphicsPrompt) {
    // The "early" client ends before loading passes a quarter, so the graphics prompt is shown
    // instead of an exit, and exit code 3 is still kept.
    ASSERT_EQ(Launch({"scenario", "early", "exitcode", "3"}), 0);
    ASSERT_TRUE(Ended());
    EXPECT_TRUE(rig.Logged("Dialogs.ShowGraphicsPrompt true"));
    EXPECT_EQ(Count("Window.SetStatusText zel_graphics_prompt1"), 1);
    EXPECT_EQ(Count("Exit.Exit"), 0);
    EXPECT_EQ(ExitCode(), 3);
}

TEST_F(ClientProcessTest, ReportedProblemsLeadToTheGraphicsPrompt) {
    ASSERT_EQ(Launch({"scenario", "problems"}), 0);
    ASSERT_TRUE(Ended());
    EXPECT_TRUE(rig.Logged("Dialogs.ShowGraphicsPrompt true"));
    EXPECT_EQ(link.View().Facts().ProblemCount(), 1);
}

// The bad frames are skipped, and loading still reaches 100 percent with a normal exit 9.
TEST_F(ClientProcessTest, MalformedFramesAreSurvivedAndTheRunEndsNormally) {
    ASSERT_EQ(Launch({"scenario", "malformed", "exitcode", "9"}), 0);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(Count("Exit.Exit"), 1);
    EXPECT_EQ(ExitCode(), 9);
    EXPECT_EQ(link.View().Facts().loadingPercent, 100);
}

TEST_F(ClientProcessTest, CrashIsReportedAsSignalExitCode) {
    ASSERT_EQ(Launch({"scenario", "crash"}), 0);
    ASSERT_TRUE(Ended());
    // A client ended by signal 6 is reported as 128 plus 6.
    EXPECT_EQ(ExitCode(), 128 + 6);
    EXPECT_EQ(Count("Exit.Exit"), 1);  // never served: no prompt
}

TEST_F(ClientProcessTest, VersionFiveIsFatalTwentyOne) {
    ASSERT_EQ(Launch({"scenario", "badversion", "linger", "300"}), 0);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(Count("Fatal.Raise 21 0 zel_bad_version"), 1);
    EXPECT_EQ(link.View().Facts().state, State::Handshake);
    std::string text;
    ASSERT_TRUE(ReadWholeFile(record, text));
    EXPECT_EQ(text.find("recv"), std::string::npos);  // no reply reached the client
}

TEST_F(ClientProcessTest, MissingExecutableStoresTwoHundredFiftyFiveBeforeEnding) {
    // Launch returns 2, and the stored 255 is logged before the posted exit.
    EXPECT_EQ(process.Launch(dir / "missing-client", {}, {}), 2);
    rig.ui.RunPending();
    EXPECT_EQ(rig.log.Entries(), (std::vector<std::string>{"Exit.SetExitCode 255", "Exit.Exit"}));
    EXPECT_FALSE(process.Running());
}

// A copy of a real program whose ELF interpreter is a damaged file: starting
// it fails the way a broken library does. Empty when it cannot be made here.
std::string ProgramWithDamagedLoader(const TempDir& dir) {
    // Built only where /bin/true contains this loader path exactly once.
    const std::string loader = "/lib64/ld-linux-x86-64.so.2";
    std::string program, damaged = dir / "ld";
    // The damaged path must be no longer than the loader path, so that the program keeps its size.
    if (!ReadWholeFile("/bin/true", program) || damaged.size() > loader.size())
        return {};
    const size_t at = program.find(loader);
    if (at == std::string::npos || program.find(loader, at + 1) != std::string::npos)
        return {};
    // The damaged path is padded on the left with slashes to the loader's length. Repeated slashes
    // name the same file.
    program.replace(at, loader.size(), std::string(loader.size() - damaged.size(), '/') + damaged);
    const std::string path = dir / "client";
    // 8192 'x' bytes make a loader that cannot run, and both files are then made executable.
    if (!WriteWholeFile(damaged, std::string(8192, 'x')) || !WriteWholeFile(path, program))
        return {};
    chmod(damaged.c_str(), 0755);
    chmod(path.c_str(), 0755);
    return path;
}

TEST_F(ClientProcessTest, DamagedLibraryLeadsToTheGraphicsPrompt) {
    const std::string client = ProgramWithDamagedLoader(dir);
    if (client.empty())
        GTEST_SKIP() << "no program to damage here";
    // Launch returns 1154 for this failure. 255 is stored and the graphics prompt is shown rather
    // than an exit.
    EXPECT_EQ(process.Launch(client, {}, {}), 1154);
    rig.ui.RunPending();
    EXPECT_EQ(rig.log.Entries(), (std::vector<std::string>{"Exit.SetExitCode 255", "Dialogs.ShowGraphicsPrompt true"}));
}

TEST_F(ClientProcessTest, DamagedLibraryUnderSteamOnlyStoresTheExitCode) {
    const std::string client = ProgramWithDamagedLoader(dir);
    if (client.empty())
        GTEST_SKIP() << "no program to damage here";
    // With true passed to ProcessServices, the same failure stores 255 and shows no prompt.
    ClientProcess steamProcess{rig.ProcessServices(link.View(), true)};
    EXPECT_EQ(steamProcess.Launch(client, {}, {}), 1154);
    rig.ui.RunPending();
    EXPECT_EQ(rig.log.Entries(), std::vector<std::string>{"Exit.SetExitCode 255"});
}

TEST_F(ClientProcessTest, IgnoredCloseEndsInThirteenThirtySevenAfterTheCountdown) {
    ASSERT_EQ(Launch({"scenario", "ignoreclose"}), 0);
    ASSERT_TRUE(rig.Logged("Window.Show false"));
    const auto start = std::chrono::steady_clock::now();
    // The client ignores the close, so exit code 1337 is stored only after the countdown.
    link.Quit().RequestQuit();
    EXPECT_TRUE(link.View().Facts().closeRequested);
    ASSERT_TRUE(rig.Logged("Exit.SetExitCode 1337"));
    // Eleven counted ticks of more than 250 ms each.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 2750ms);
    ASSERT_TRUE(Ended());
}

TEST_F(ClientProcessTest, StoppedKillTimerLetsTheClientEndInItsOwnTime) {
    // The client stops the kill timer and then lingers 3.5 s, so it ends with its own 5 and 1337
    // is never stored. The wait is given 8 s.
    ASSERT_EQ(Launch({"scenario", "stopkill", "linger", "3500", "exitcode", "5"}), 0);
    ASSERT_TRUE(rig.Logged("Window.Show false"));
    link.Quit().RequestQuit();
    ASSERT_TRUE(rig.Logged("Exit.SetExitCode 5", 8s));
    EXPECT_TRUE(link.View().Facts().killTimerStopped);
    EXPECT_EQ(Count("Exit.SetExitCode 1337"), 0);
}

TEST_F(ClientProcessTest, RestartedCountdownKeepsTheClientAlive) {
    // RestartKillTimer keeps the countdown from running out during the 4 s linger, so 6 is stored
    // rather than 1337.
    ASSERT_EQ(Launch({"scenario", "restartkill", "linger", "4000", "exitcode", "6"}), 0);
    ASSERT_TRUE(rig.Logged("Window.Show false"));
    link.Quit().RequestQuit();
    ASSERT_TRUE(rig.Logged("Exit.SetExitCode 6", 9s));
    EXPECT_EQ(Count("Exit.SetExitCode 1337"), 0);
}

TEST_F(ClientProcessTest, ConsoleKeptOpenWhenPersistenceIsSet) {
    // console=1 together with console_persistence keeps the launcher open after the client ends
    // instead of exiting.
    rig.config.Parse("console=1\n");
    rig.preferences.Set("console_persistence", "1");
    ASSERT_EQ(Launch({"scenario", "normal"}), 0);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(Count("Window.SetStatusText " + kKeptText), 1);
    EXPECT_EQ(Count("Exit.Exit"), 0);
    // The launcher window comes back with the text and an empty bar.
    const std::vector<std::string> shown = {"Window.SetProgress 0/100", "Window.SetStatusText " + kKeptText,
                                            "Window.Show true"};
    const std::vector<std::string> entries = rig.log.Entries();
    // The three entries must appear next to each other, in this order.
    EXPECT_NE(std::search(entries.begin(), entries.end(), shown.begin(), shown.end()), entries.end());
}

TEST_F(ClientProcessTest, ConsoleWithoutPersistenceEnds) {
    rig.config.Parse("console=1\n");
    ASSERT_EQ(Launch({"scenario", "normal"}), 0);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(Count("Exit.Exit"), 1);
}

TEST_F(ClientProcessTest, QuitRequestFromTheClientClosesIt) {
    ASSERT_EQ(Launch({"scenario", "quit", "exitcode", "4"}), 0);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(ExitCode(), 4);
    EXPECT_TRUE(link.View().Facts().closeRequested);
}

TEST_F(ClientProcessTest, FolderSizesAndRealFileMoves) {
    // 1000 bytes in a nested cache file and 24 bytes in the user folder are the sizes the client
    // should report.
    const std::string cache = dir / "cache", user = dir / "user";
    std::filesystem::create_directories(cache + "/sub");
    std::filesystem::create_directories(user);
    ASSERT_TRUE(WriteWholeFile(cache + "/sub/a", std::string(1000, 'a')));
    ASSERT_TRUE(WriteWholeFile(user + "/b", std::string(24, 'b')));
    rig.preferences.Set("cache_folder", cache);
    rig.preferences.Set("user_folder", user);
    ASSERT_EQ(Launch({"scenario", "moves"}), 0);
    ASSERT_TRUE(Ready());
    EXPECT_TRUE(link.Requests().RequestFolderSizes());
    ASSERT_TRUE(rig.ui.RunUntil([&] { return link.Requests().CacheFolderBytes() == 1000; }));
    EXPECT_EQ(link.Requests().UserFolderBytes(), 24u);

    const std::string newCache = dir / "cache2", newUser = dir / "user2";
    // The client reports begin, the queued cache move, the user move's result "0 0" and end. The
    // files end up in the new folders and the old user folder is gone.
    EXPECT_TRUE(link.Requests().SendMoveFolders(newCache, newUser));
    ASSERT_TRUE(rig.Logged("Moves.End"));
    EXPECT_EQ(Count("Moves.Begin"), 1);
    EXPECT_EQ(Count("Moves.Queued " + cache + " -> " + newCache), 1);
    EXPECT_EQ(Count("Moves.Result 0 0 " + user + " -> " + newUser), 1);
    EXPECT_TRUE(std::filesystem::exists(newCache + "/sub/a"));
    EXPECT_FALSE(std::filesystem::exists(user));
    // Both pairs of folders the client was given bound the moves retried at exit.
    EXPECT_EQ(rig.fileMoves.foldersGiven, (std::vector<std::string>{cache + " " + user, newCache + " " + newUser}));
    link.Quit().RequestQuit();
    ASSERT_TRUE(Ended());
}

TEST_F(ClientProcessTest, ExitNeverWaitsLongForAHungClient) {
    ASSERT_EQ(Launch({"scenario", "ignoreclose"}), 0);
    ASSERT_TRUE(Ready());
    const auto start = std::chrono::steady_clock::now();
    // FinishForExit gives a hung client 200 ms and then ends it, storing kKillExitCode. The 3 s
    // bound checks that it does not wait longer.
    process.FinishForExit(200ms);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_FALSE(process.Running());
    EXPECT_EQ(ExitCode(), ClientProcess::kKillExitCode);
}

// What the stand-in client's requests lead to in the launcher, each in a run of
// its own that ends alone: the entries, in this order among the log's.
struct RequestCase {
    const char* scenario;
    std::vector<std::string> expected;
    // Lets gtest print a case by its scenario word.
    friend void PrintTo(const RequestCase& c, std::ostream* out) { *out << c.scenario; }
};

class ClientRequestsTest : public ClientProcessTest, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(ClientRequestsTest, EachRequestReachesItsService) {
    const RequestCase& c = GetParam();
    rig.config.Parse("termsurl=https://example.com/terms\nprivacyurl=https://example.com/privacy\n");
    // Every scenario also gets position 300,-20 and exit code 4.
    ASSERT_EQ(Launch({"scenario", c.scenario, "position", "300,-20", "exitcode", "4"}), 0);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(ExitCode(), 4);
    std::vector<std::string> seen;
    // Keeps only the entries named in expected, in log order, so other entries may come between
    // them but their order must match.
    for (const std::string& entry : rig.log.Entries())
        if (std::find(c.expected.begin(), c.expected.end(), entry) != c.expected.end())
            seen.push_back(entry);
    EXPECT_EQ(seen, c.expected);
    // The position scenario also stores the client's record text through MemoryPositions.
    if (std::string(c.scenario) == "position") {
        EXPECT_EQ(std::string(positions.record.begin(), positions.record.end()), "standin-window 300,-20");
    }
}

// Test names come from the scenario words.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, ClientRequestsTest,
    ::testing::Values(
        RequestCase{"position", {"Dialogs.SetAnchor 300 -20"}}, RequestCase{"options", {"Dialogs.ShowOptions"}},
        RequestCase{"links", {"Browser.Open https://example.com/terms", "Browser.Open https://example.com/privacy"}}),
    [](const ::testing::TestParamInfo<RequestCase>& info) { return std::string(info.param.scenario); });

// The confirmation period as the stand-in client opens and closes it: a quit
// inside it asks the player, after it goes straight to the client.
TEST_F(ClientProcessTest, TheConfirmationPeriodDecidesWhetherQuittingAsks) {
    ASSERT_EQ(Launch({"scenario", "confirm", "confirmfor", "300", "exitcode", "6"}), 0);
    ASSERT_TRUE(rig.ui.RunUntil([&] { return link.View().Facts().confirmPeriod; }));
    link.Quit().RequestQuit();
    // Inside the confirmation period the quit shows the confirm dialog once, rather than closing
    // the client.
    EXPECT_EQ(Count("Dialogs.ShowConfirmQuit"), 1);
    ASSERT_TRUE(rig.ui.RunUntil([&] { return !link.View().Facts().confirmPeriod; })) << "the client never sent 5";
    EXPECT_TRUE(link.View().Facts().confirmSeen);
    // After the period a quit goes straight to the client. Its record shows message 11 received,
    // framed as 000b0001, and it exits with 6.
    link.Quit().RequestQuit();
    ASSERT_TRUE(Ended());
    EXPECT_EQ(Count("Dialogs.ShowConfirmQuit"), 1);
    EXPECT_EQ(ExitCode(), 6);
    std::string text;
    ASSERT_TRUE(ReadWholeFile(record, text));
    EXPECT_NE(text.find("recv 11 000b0001\n"), std::string::npos) << text;
}

}  // namespace

}  // namespace kv
