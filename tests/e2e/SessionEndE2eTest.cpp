// The end of a player's session reaches the real launcher as a signal (SIGTERM
// at a logout, SIGHUP, SIGINT): it ends as its Close button would, storing
// what the client sent and leaving nothing behind, and never ends the client.
#include "E2eGame.h"

#include <signal.h>
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace kv {

namespace {

namespace fs = std::filesystem;

// The client's window record as the stand-in client reports it ("standin-window
// 321,123"), and that record as the settings file holds it (base64).
constexpr const char* kWindowAt = "321,123";
constexpr const char* kStoredWindowRecord = "c3RhbmRpbi13aW5kb3cgMzIxLDEyMw==";

// Polls until done() holds; false when limitMs passed first.
template <typename Done>
bool WaitUntil(Done done, int limitMs = E2eGame::kLaunchMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool HasLine(const std::vector<std::string>& record, const std::string& prefix) {
    for (const std::string& line : record) {
        if (line.rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

// The stand-in client's process id from its record; 0 before it is there.
pid_t ClientPid(const std::vector<std::string>& record) {
    for (const std::string& line : record) {
        if (line.rfind("pid ", 0) == 0)
            return static_cast<pid_t>(std::stol(line.substr(4)));
    }
    return 0;
}

bool ProcessRuns(pid_t pid) {
    return pid > 0 && ::kill(pid, 0) == 0;
}

// One game with a runtime folder of its own, so its socket files can be
// counted; a client left running on purpose ends with it.
class SessionGame {
public:
    SessionGame() {
        fs::create_directories(RuntimeFolder());
        fs::permissions(RuntimeFolder(), fs::perms::owner_all, fs::perm_options::replace);
    }
    ~SessionGame() {
        const pid_t client = ClientPid(game.ClientRecord());
        if (ProcessRuns(client))
            ::kill(client, SIGKILL);
    }
    SessionGame(const SessionGame&) = delete;
    SessionGame& operator=(const SessionGame&) = delete;

    std::string RuntimeFolder() const { return game.Home() + "/run"; }
    std::unique_ptr<LauncherProcess> Launch() { return Launch(game.ConfigUri()); }
    std::unique_ptr<LauncherProcess> Launch(const std::string& configUri,
                                            std::map<std::string, std::string> environment = {}) {
        environment["XDG_RUNTIME_DIR"] = RuntimeFolder();
        return game.Launch({"--configURI", configUri}, environment);
    }
    std::vector<std::string> SocketFiles() const {
        std::vector<std::string> sockets;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(RuntimeFolder() + "/kelvane", error)) {
            if (entry.is_socket())
                sockets.push_back(entry.path().filename());
        }
        return sockets;
    }
    std::vector<std::string> Record() const { return game.ClientRecord(); }
    bool ClientGot(const std::string& prefix) const { return HasLine(Record(), prefix); }
    // The client's window record in the UI library's settings file; empty when none is stored.
    std::string StoredWindowRecord() const {
        std::string record;
        WindowRecordFile(&record);
        return record;
    }
    // Removes the settings file that holds the record, so a later run stores it anew.
    void ForgetStoredWindowRecord() const {
        const std::string file = WindowRecordFile(nullptr);
        if (!file.empty())
            fs::remove(file);
    }

    E2eGame game;

private:
    // The settings file that holds the client's window record, and the record.
    std::string WindowRecordFile(std::string* record) const {
        std::error_code error;
        for (const auto& entry :
             fs::recursive_directory_iterator(LauncherProcess::ConfigHome(game.Home()), error)) {
            std::ifstream in(entry.path());
            std::string line;
            while (std::getline(in, line)) {
                if (line.rfind("client_position=", 0) != 0)
                    continue;
                if (record != nullptr)
                    *record = line.substr(std::string("client_position=").size());
                return entry.path();
            }
        }
        return {};
    }
};

// Ends the launcher with signals; its exit status.
int EndsWith(LauncherProcess& launcher) {
    int status = -1;
    EXPECT_TRUE(launcher.WaitForExit(E2eGame::kLaunchMs, status)) << "the launcher did not end";
    return status;
}

class SessionEndE2eTest : public ::testing::Test, protected SessionGame {};

// A logout while the client files come: the transfers stop, the partial file
// and the socket files go, and the launcher ends as Close would (status 0).
TEST_F(SessionEndE2eTest, SigtermDuringTheDownloadLeavesNothingBehind) {
    ASSERT_TRUE(game.Serve({"--fault-match", "world.pak", "--stall-after", "4096"})) << game.Error();
    auto launcher = Launch();
    ASSERT_TRUE(WaitUntil([&] {
        for (const std::string& name : game.StrayInstalledNames()) {
            if (name.rfind("world.pak.partial-", 0) == 0)
                return true;
        }
        return false;
    })) << "the save of world.pak never began";
    ASSERT_THAT(SocketFiles(), ::testing::SizeIs(2)) << "the client's sockets wait for it";

    ASSERT_EQ(::kill(launcher->Pid(), SIGTERM), 0);

    EXPECT_EQ(EndsWith(*launcher), 0);
    EXPECT_EQ(launcher->FatalText(), "");
    EXPECT_THAT(game.StrayInstalledNames(), ::testing::IsEmpty());
    EXPECT_THAT(SocketFiles(), ::testing::IsEmpty());
    EXPECT_TRUE(Record().empty()) << "a client was started after the end began";
}

// A logout while the game runs: the client is told to close, sends its window
// record and ends on its own; the record is in the settings file.
TEST_F(SessionEndE2eTest, SigtermWhileTheClientRunsStoresItsWindowRecord) {
    game.SetClientParameter("wait", "1");
    game.SetClientParameter("positiononclose", "1");
    game.SetClientParameter("position", "321,123");
    game.SetClientParameter("exitcode", "5");
    ASSERT_TRUE(game.Serve()) << game.Error();
    auto launcher = Launch();
    ASSERT_TRUE(WaitUntil([&] { return ClientGot("recv 31 "); })) << "the client's window never came up";
    ASSERT_EQ(StoredWindowRecord(), "");

    ASSERT_EQ(::kill(launcher->Pid(), SIGTERM), 0);

    EndsWith(*launcher);
    EXPECT_EQ(launcher->FatalText(), "");
    const auto record = Record();
    EXPECT_TRUE(HasLine(record, "recv 11 ")) << "the client was not told to close";
    EXPECT_TRUE(HasLine(record, "exit 5")) << "the client did not end on its own";
    EXPECT_EQ(StoredWindowRecord(), kStoredWindowRecord);
    EXPECT_THAT(SocketFiles(), ::testing::IsEmpty());
    EXPECT_THAT(game.StrayInstalledNames(), ::testing::IsEmpty());
}

// A logout before the client has opened its pipes: the end waits for it, and
// its handshake is answered with the close in place of the title.
TEST_F(SessionEndE2eTest, SigtermBeforeTheClientConnectedIsPassedOnAtItsHandshake) {
    game.SetClientParameter("connectdelay", "1500");
    game.SetClientParameter("wait", "1");
    ASSERT_TRUE(game.Serve()) << game.Error();
    auto launcher = Launch();
    ASSERT_TRUE(WaitUntil([&] { return HasLine(Record(), "args "); })) << "the client never started";
    ASSERT_EQ(ClientPid(Record()), 0) << "connected already";

    ASSERT_EQ(::kill(launcher->Pid(), SIGTERM), 0);

    EXPECT_EQ(EndsWith(*launcher), 0);
    const auto record = Record();
    EXPECT_TRUE(HasLine(record, "recv 1 ")) << "the handshake was not answered";
    EXPECT_TRUE(HasLine(record, "recv 11 ")) << "the close was not passed on";
    EXPECT_FALSE(HasLine(record, "recv 28 ")) << "the title went out in place of the close";
    EXPECT_TRUE(HasLine(record, "exit 0")) << "the client did not end on its own";
    EXPECT_THAT(SocketFiles(), ::testing::IsEmpty());
}

// A client that holds its end back (it reports its window record when told
// to close, stops the kill timer and lingers): a second signal ends the
// launcher at once, as that signal would, and an end without progress does so
// by itself a few seconds later, once the record that came meanwhile is
// stored. The client runs on.
TEST_F(SessionEndE2eTest, SecondSignalOrAStalledEndEndsAtOnceWithoutEndingTheClient) {
    game.SetClientParameter("scenario", "stopkill");
    game.SetClientParameter("linger", "120000");
    game.SetClientParameter("positiononclose", "1");
    game.SetClientParameter("position", kWindowAt);
    ASSERT_TRUE(game.Serve()) << game.Error();
    struct Case {
        const char* name;
        int second;  // 0: none
        int status;
        bool recordCameFirst;  // the second signal may come before the record
    } cases[] = {{"second signal", SIGINT, 128 + SIGINT, false}, {"stalled end", 0, 128 + SIGTERM, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game.ForgetClientRecord();
        ForgetStoredWindowRecord();
        auto launcher = Launch();
        ASSERT_TRUE(WaitUntil([&] { return ClientGot("recv 31 "); })) << "the client's window never came up";
        ASSERT_EQ(::kill(launcher->Pid(), SIGTERM), 0);
        ASSERT_TRUE(WaitUntil([&] { return ClientGot("recv 11 "); })) << "the client was not told to close";
        if (c.second != 0) {
            ASSERT_EQ(::kill(launcher->Pid(), c.second), 0);
        }

        EXPECT_EQ(EndsWith(*launcher), c.status);
        if (c.recordCameFirst) {
            EXPECT_EQ(StoredWindowRecord(), kStoredWindowRecord);
        }
        const pid_t client = ClientPid(Record());
        EXPECT_TRUE(ProcessRuns(client)) << "the client was ended";
        EXPECT_FALSE(ClientGot("exit ")) << "the client was ended";
        EXPECT_THAT(SocketFiles(), ::testing::IsEmpty());
        ::kill(client, SIGKILL);
    }
}

// What is open when the session ends.
enum class Open { Nothing, ErrorBox, MovingFiles, Options, Update, GraphicsPrompt, FatalError };

const char* OpenName(Open open) {
    switch (open) {
    case Open::Nothing: return "nothing";
    case Open::ErrorBox: return "an error box";
    case Open::MovingFiles: return "the moving-files dialog";
    case Open::Options: return "the options dialog";
    case Open::Update: return "the update dialog";
    case Open::GraphicsPrompt: return "the graphics prompt";
    case Open::FatalError: return "a fatal error's box";
    }
    return "?";
}

// "A few seconds": a Close path that runs at once ends well within this; an
// end held back is given up only after ten seconds without progress, and then
// by the signal, which the status tells apart.
constexpr int kFewSecondsMs = 8000;

// The launcher's visible windows without a title: the moving-files dialog is
// the one such window (the loading window's title is "Kelvane").
int UntitledLauncherWindows() {
    std::string found;
    RunCommand("for w in $(xdotool search --onlyvisible --classname '^kelvane-launcher$' 2>/dev/null); do"
               " [ -z \"$(xdotool getwindowname $w 2>/dev/null)\" ] && echo $w; done",
               &found);
    return static_cast<int>(std::count(found.begin(), found.end(), '\n'));
}

// Serves a game whose client (or, for the update dialog, whose document)
// brings open up. The client reports its window record first thing.
bool ServeWith(E2eGame& game, Open open) {
    game.SetClientParameter("positionfirst", "1");
    game.SetClientParameter("position", kWindowAt);
    game.SetClientParameter("exitcode", "0");
    game.SetClientParameter("wait", "1");
    switch (open) {
    case Open::Nothing: break;
    case Open::ErrorBox: game.SetClientParameter("moveerror", "held open"); break;
    case Open::MovingFiles: game.SetClientParameter("moveopen", "1"); break;
    case Open::Options: game.SetClientParameter("askoptions", "1"); break;
    case Open::Update:
        game.ServeHttpsToo();
        game.AddDocumentLine("launcher_version=225");
        break;
    case Open::GraphicsPrompt:
        game.SetClientParameter("scenario", "early");
        game.SetClientParameter("exitcode", "3");
        break;
    case Open::FatalError: game.SetClientParameter("scenario", "badversion"); break;
    }
    return game.Serve();
}

std::unique_ptr<LauncherProcess> LaunchWith(SessionGame& session, Open open) {
    if (open != Open::Update)
        return session.Launch();
    // Offered only by a document fetched over https from the maker's domain.
    StandinServer& server = session.game.Server();
    return session.Launch("kv-launchs://localhost:" + std::to_string(server.HttpsPort()) +
                              "/k=5/l=$(Language:0)/game_config.ws",
                          {{"KV_TEST_CA_FILE", server.CertificateFile()},
                           {"KV_TEST_CHANGELOG_URL", server.HttpUrl("/downloads/changelog.json")}});
}

// Waits until open is on the screen.
bool Reached(SessionGame& session, Open open) {
    switch (open) {
    case Open::Nothing: return WaitUntil([&] { return session.ClientGot("recv 31 "); });
    case Open::ErrorBox:
    case Open::GraphicsPrompt:
    case Open::FatalError: return !WaitForVisibleWindow("Error", E2eGame::kWindowMs).empty();
    case Open::MovingFiles: return WaitUntil([] { return UntitledLauncherWindows() == 1; });
    case Open::Options: return !WaitForVisibleWindow("options", E2eGame::kWindowMs).empty();
    case Open::Update: return !WaitForVisibleWindow("Update Available", E2eGame::kWindowMs).empty();
    }
    return false;
}

// Where the client is when the session ends.
enum class Client {
    Runs,          // told to close, it reports its record and ends on its own
    NeverStarted,  // the launch waits for the player's answer
    EndedBefore,   // with 3, which the launcher ends with
    Refused,       // of a newer protocol: never served, never told anything
};

// A session's end takes the Close path at once whatever is open: the open box
// or dialog is closed as if answered in the least harmful way (a box with its
// OK, the update not installed, the graphics mode not switched), the client is
// told to close, its window record is stored and the socket files go, in a few
// seconds and with the exit code the launcher would have ended with anyway.
TEST(SessionEndUnderDialogsE2eTest, EachSignalTakesTheClosePathWhateverIsOpen) {
    const std::string badVersion = std::string(E2eTexts::kBadVersion) + " (21)";
    struct Case {
        Open open;
        Client client;
        int status;
        std::string fatalText;
        std::string storedRecord;
    } cases[] = {
        {Open::Nothing, Client::Runs, 0, "", kStoredWindowRecord},
        {Open::ErrorBox, Client::Runs, 0, "", kStoredWindowRecord},
        {Open::MovingFiles, Client::Runs, 0, "", kStoredWindowRecord},
        {Open::Options, Client::Runs, 0, "", kStoredWindowRecord},
        {Open::Update, Client::NeverStarted, 0, "", ""},
        {Open::GraphicsPrompt, Client::EndedBefore, 3, "", kStoredWindowRecord},
        {Open::FatalError, Client::Refused, 21, badVersion, ""},
    };
    for (const Case& c : cases) {
        for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
            SCOPED_TRACE(std::string(OpenName(c.open)) + ", signal " + std::to_string(signal));
            SessionGame session;
            ASSERT_TRUE(ServeWith(session.game, c.open)) << session.game.Error();
            auto launcher = LaunchWith(session, c.open);
            ASSERT_TRUE(Reached(session, c.open)) << "it never opened";

            const auto signalled = std::chrono::steady_clock::now();
            ASSERT_EQ(::kill(launcher->Pid(), signal), 0);
            const int status = EndsWith(*launcher);
            const auto took = std::chrono::steady_clock::now() - signalled;

            EXPECT_EQ(status, c.status);
            EXPECT_LT(took, std::chrono::milliseconds(kFewSecondsMs));
            EXPECT_EQ(launcher->FatalText(), c.fatalText);
            EXPECT_EQ(session.StoredWindowRecord(), c.storedRecord);
            EXPECT_THAT(session.SocketFiles(), ::testing::IsEmpty());
            EXPECT_EQ(session.ClientGot("recv 11 "), c.client == Client::Runs) << "told to close";
            if (c.client == Client::Runs) {
                EXPECT_TRUE(session.ClientGot("exit 0")) << "the client did not end on its own";
            }
            if (c.client == Client::NeverStarted) {
                EXPECT_TRUE(session.Record().empty()) << "a client was started after the end began";
            }
        }
    }
}

// A client file whose name takes 250 of the 255 bytes a name may have is
// saved and started like any other.
TEST_F(SessionEndE2eTest, ClientFileWithALongNameIsInstalled) {
    const std::string longName = std::string(246, 'n') + ".pak";
    game.PutFile(longName, std::string(64 * 1024, 'L'));
    ASSERT_TRUE(game.Serve()) << game.Error();
    auto launcher = Launch();

    EXPECT_EQ(EndsWith(*launcher), 0);
    EXPECT_EQ(launcher->FatalText(), "");
    EXPECT_TRUE(game.InstalledBytes(longName) == game.ServedBytes(longName));
    EXPECT_THAT(game.StrayInstalledNames(), ::testing::IsEmpty());
}

// Under a file-size limit (ulimit -f) a client file that outgrows it is the
// full-disk case: the fatal box with code 16, not a silent death by SIGXFSZ.
TEST_F(SessionEndE2eTest, FileSizeLimitShowsTheFullDiskError) {
    ASSERT_TRUE(game.Serve()) << game.Error();
    auto launcher = std::make_unique<LauncherProcess>(
        game.Home(),
        std::vector<std::string>{"--fsize=262144", "--", std::string(KV_BUILD_DIR) + "/kelvane-launcher",
                                 "--configURI", game.ConfigUri()},
        std::map<std::string, std::string>{{"LANGUAGE", "en"}, {"LANG", "C.UTF-8"}, {"XDG_RUNTIME_DIR", RuntimeFolder()}},
        "/usr/bin/prlimit");

    const E2eGame::FatalEnd end = E2eGame::AnswerFatalBox(*launcher);

    EXPECT_TRUE(end.boxShown);
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.status, 16);
    EXPECT_THAT(end.text, ::testing::StartsWith(std::string(E2eTexts::kSaveError) + " (16)"));
    EXPECT_THAT(game.StrayInstalledNames(), ::testing::IsEmpty());
}

}  // namespace

}  // namespace kv
