// The end of a player's session under whatever the launcher has open: a box,
// a dialog, the moving-files dialog. No box or dialog holds the end back.
#include "SessionGame.h"

#include <signal.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

namespace kv {

namespace {

// What is open when the session ends.
enum class Open { Nothing, ErrorBox, MovingFiles, Options, FolderChooser, Update, GraphicsPrompt, FatalError };

const char* OpenName(Open open) {
    switch (open) {
    case Open::Nothing: return "nothing";
    case Open::ErrorBox: return "an error box";
    case Open::MovingFiles: return "the moving-files dialog";
    case Open::Options: return "the options dialog";
    case Open::FolderChooser: return "the options dialog's folder chooser";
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
// brings open up. The client reports its window record first thing; it ends
// with exitCode once endWhen exists (never when it is empty).
bool ServeWith(E2eGame& game, Open open, int exitCode = 0, const std::string& endWhen = "") {
    game.SetClientParameter("positionfirst", "1");
    game.SetClientParameter("position", kWindowAt);
    game.SetClientParameter("exitcode", std::to_string(exitCode));
    game.SetClientParameter("wait", "1");
    if (!endWhen.empty())
        game.SetClientParameter("endwhen", endWhen);
    switch (open) {
    case Open::Nothing: break;
    case Open::ErrorBox: game.SetClientParameter("moveerror", "held open"); break;
    case Open::MovingFiles: game.SetClientParameter("moveopen", "1"); break;
    case Open::Options:
    case Open::FolderChooser: game.SetClientParameter("askoptions", "1"); break;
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

// The player clicks "..." beside the cache folder of the open options dialog
// (the right end of its third row, 95 pixels below its top): the toolkit's
// folder chooser, a window without a title, runs its own modal loop inside
// the button's handler.
bool OpenFolderChooser() {
    const std::string dialog = WaitForVisibleWindow("options", E2eGame::kWindowMs);
    std::string geometry;
    if (dialog.empty() || RunCommand("xdotool getwindowgeometry --shell " + dialog, &geometry) != 0)
        return false;
    const int width = std::stoi(geometry.substr(geometry.find("WIDTH=") + 6));
    const int untitled = UntitledLauncherWindows();
    RunCommand("timeout 30 xdotool mousemove --sync --window " + dialog + " " + std::to_string(width - 14) +
               " 95 click 1 2>/dev/null");
    return WaitUntil([untitled] { return UntitledLauncherWindows() > untitled; }, E2eGame::kWindowMs);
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
    case Open::FolderChooser: return OpenFolderChooser();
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
        {Open::FolderChooser, Client::Runs, 0, "", kStoredWindowRecord},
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

// The client ends (with 7) while a dialog is open, a toolkit's loop inside it
// included: the launcher ends with the client's code, its window record
// stored and its socket files gone.
TEST(SessionEndUnderDialogsE2eTest, TheClientsEndGivesItsCodeWhateverIsOpen) {
    for (const Open open : {Open::Options, Open::FolderChooser}) {
        SCOPED_TRACE(OpenName(open));
        SessionGame session;
        const std::string endFile = session.game.Home() + "/client-may-end";
        ASSERT_TRUE(ServeWith(session.game, open, 7, endFile)) << session.game.Error();
        auto launcher = LaunchWith(session, open);
        ASSERT_TRUE(Reached(session, open)) << "it never opened";

        ASSERT_TRUE(WriteWholeFile(endFile, ""));
        EXPECT_EQ(EndsWith(*launcher), 7);
        EXPECT_EQ(launcher->FatalText(), "");
        EXPECT_EQ(session.StoredWindowRecord(), kStoredWindowRecord);
        EXPECT_THAT(session.SocketFiles(), ::testing::IsEmpty());
    }
}

}  // namespace

}  // namespace kv
