// The launcher's dialogs that the client's messages open, end to end: the
// confirm-quit question during the client's confirmation period, and the
// client's own file moves with their failure boxes and the retry at exit.
#include "E2eGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace kv {

namespace {

constexpr const char* kConfirmTitle = "Kelvane question";

// Visible windows whose name is exactly the text; -1 when xdotool fails.
int VisibleWindows(const std::string& name) {
    std::string found;
    RunCommand("xdotool search --onlyvisible --name '^" + name + "$' 2>/dev/null", &found);
    return static_cast<int>(std::count(found.begin(), found.end(), '\n'));
}

// Presses Return in the window, as a player would, and waits until it is gone.
bool Answer(const std::string& window) {
    if (RunCommand("timeout 30 xdotool windowfocus --sync " + window + " key Return") != 0)
        return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(E2eGame::kWindowMs);
    while (std::chrono::steady_clock::now() < end) {
        std::string visible;
        RunCommand("xdotool search --onlyvisible --name '^Error$' 2>/dev/null", &visible);
        if (visible.find(window + "\n") == std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The index of the last record line that starts with the prefix; -1 for none.
int LastLine(const std::vector<std::string>& record, const std::string& prefix) {
    for (size_t i = record.size(); i-- > 0;)
        if (record[i].rfind(prefix, 0) == 0)
            return static_cast<int>(i);
    return -1;
}

// The process's peak resident memory in KiB; 0 once it has gone.
uint64_t PeakMemoryKiB(pid_t pid) {
    std::string status;
    if (!ReadWholeFile("/proc/" + std::to_string(pid) + "/status", status))
        return 0;
    const size_t at = status.find("VmHWM:");
    return at == std::string::npos ? 0 : std::strtoull(status.c_str() + at + 6, nullptr, 10);
}

std::string Read(const std::string& path) {
    std::string bytes;
    return ReadWholeFile(path, bytes) ? bytes : "<none>";
}

// The window's place and size on the screen; empty when xdotool cannot tell.
struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool Empty() const { return width <= 0 || height <= 0; }
    bool Meets(const ScreenRect& o) const {
        return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
    }
    bool Holds(const ScreenRect& o) const {
        return o.x >= x && o.y >= y && o.x + o.width <= x + width && o.y + o.height <= y + height;
    }
};

ScreenRect Geometry(const std::string& window) {
    std::string shell;
    ScreenRect r;
    if (window.empty() || RunCommand("xdotool getwindowgeometry --shell " + window + " 2>/dev/null", &shell) != 0)
        return r;
    std::sscanf(shell.c_str(), "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &r.x, &r.y, &r.width, &r.height);
    return r;
}

// The launcher's one visible window without a title: the moving-files dialog.
std::string UntitledWindow() {
    std::string found;
    RunCommand("for w in $(xdotool search --onlyvisible --classname '^kelvane-launcher$' 2>/dev/null); do"
               " [ -z \"$(xdotool getwindowname $w 2>/dev/null)\" ] && echo $w; done",
               &found);
    return found.substr(0, found.find('\n'));
}

class ClientDialogsE2eTest : public ::testing::Test {
protected:
    E2eGame game;
};

}  // namespace

// The client opens its confirmation period and asks to quit (as the Close
// button does); the player answers Yes: the client learns the dialog closed,
// then is asked to close, and the launcher ends with the client's code.
TEST_F(ClientDialogsE2eTest, YesDuringTheConfirmationPeriodClosesTheClient) {
    game.SetClientParameter("scenario", "confirm");
    game.SetClientParameter("askquit", "1");
    game.SetClientParameter("exitcode", "7");
    game.AddDocumentLine(std::string("msg=message=") + kConfirmTitle);
    game.AddDocumentLine("msg=zel_confirm_quit=Quit the game?");
    ASSERT_TRUE(game.Serve()) << game.Error();
    auto launcher = game.Launch();

    const std::string dialog = WaitForVisibleWindow(kConfirmTitle, E2eGame::kWindowMs);
    ASSERT_FALSE(dialog.empty()) << "the confirm-quit dialog did not open";
    // No is the default button and has the focus; Yes is next to it.
    ASSERT_EQ(RunCommand("timeout 30 xdotool windowfocus --sync " + dialog + " key Tab space"), 0);
    int status = -1;
    ASSERT_TRUE(launcher->WaitForExit(E2eGame::kLaunchMs, status));
    EXPECT_EQ(status, 7);
    EXPECT_EQ(launcher->FatalText(), "");
    const std::vector<std::string> record = game.ClientRecord();
    const int lastAnswer = LastLine(record, "recv 31 001f000100");
    const int close = LastLine(record, "recv 11 ");
    ASSERT_GE(lastAnswer, 0) << "the client never learnt that the dialog closed";
    ASSERT_GE(close, 0) << "the client was never asked to close";
    EXPECT_LT(lastAnswer, close);
}

// The client moves files of its own: one succeeds, two find newer files at
// their targets, one is refused without being tried. Whichever comes last, the
// results or the batch's end, each failure shows its own box, one after the
// other; the retry at exit makes the refused move and leaves both files of a
// move whose target exists as they were. The client runs on until the boxes
// are answered (boxes still waiting when it ends are not shown).
TEST_F(ClientDialogsE2eTest, FailedMovesShowABoxEachAndTheRetryReplacesNothing) {
    for (const char* endFirst : {"0", "1"}) {
        SCOPED_TRACE(std::string("endfirst ") + endFirst);
        E2eGame run;
        run.SetClientParameter("scenario", "movefiles");
        run.SetClientParameter("movefail", "2");
        run.SetClientParameter("moveskip", "1");
        run.SetClientParameter("endfirst", endFirst);
        run.SetClientParameter("exitcode", "5");
        const std::string endFile = run.Home() + "/client-may-end";
        run.SetClientParameter("wait", "1");
        run.SetClientParameter("endwhen", endFile);
        run.AddDocumentLine("msg=zel_cannot_move_file=Cannot move %s.");
        ASSERT_TRUE(run.Serve()) << run.Error();
        auto launcher = run.Launch();

        for (int box = 0; box < 3; ++box) {
            const std::string window = WaitForVisibleWindow("Error", E2eGame::kWindowMs);
            ASSERT_FALSE(window.empty()) << "box " << box << " did not open";
            EXPECT_EQ(VisibleWindows("Error"), 1) << "boxes are shown one at a time";
            ASSERT_TRUE(Answer(window));
        }
        ASSERT_TRUE(WriteWholeFile(endFile, ""));
        int status = -1;
        ASSERT_TRUE(launcher->WaitForExit(E2eGame::kLaunchMs, status));
        EXPECT_EQ(status, 5);
        EXPECT_EQ(launcher->FatalText(), "");

        const std::string moves = LauncherProcess::DataHome(run.Home()) + "/Corvell/moves";
        EXPECT_EQ(Read(moves + "/moved/a.dat"), "old a.dat");
        EXPECT_EQ(Read(moves + "/a.dat"), "<none>");
        for (const char* name : {"b.dat", "c.dat"}) {
            EXPECT_EQ(Read(moves + "/" + name), std::string("old ") + name);
            EXPECT_EQ(Read(moves + "/moved/" + name), std::string("newer ") + name);
        }
        EXPECT_EQ(Read(moves + "/moved/d.dat"), "old d.dat") << "the refused move was not made at exit";
        EXPECT_EQ(Read(moves + "/d.dat"), "<none>");
    }
}

// A move error's box is open before the client's moves begin: the
// moving-files dialog, which stays on top, opens apart from it, on the screen,
// so that the box can be read. The loading window is hidden, so the box opens
// centred on the screen; the client's window lies there too, and the dialog
// would open over the box.
TEST_F(ClientDialogsE2eTest, TheMovingFilesDialogOpensApartFromABoxOpenBeforeIt) {
    std::string display;
    ASSERT_EQ(RunCommand("xdotool getdisplaygeometry", &display), 0);
    ScreenRect screen;
    ASSERT_EQ(std::sscanf(display.c_str(), "%d %d", &screen.width, &screen.height), 2) << display;
    game.SetClientParameter("positionfirst", "1");
    game.SetClientParameter("position", std::to_string(screen.width / 2) + "," + std::to_string(screen.height / 2));
    game.SetClientParameter("moveerror", "held open");
    game.SetClientParameter("moveopen", "1");
    game.SetClientParameter("wait", "1");
    ASSERT_TRUE(game.Serve()) << game.Error();
    auto launcher = game.Launch();

    const std::string box = WaitForVisibleWindow("Error", E2eGame::kWindowMs);
    ASSERT_FALSE(box.empty()) << "no box opened";
    ScreenRect boxAt, dialogAt;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(E2eGame::kWindowMs);
    bool apart = false;
    while (!apart && std::chrono::steady_clock::now() < end) {
        boxAt = Geometry(box);
        dialogAt = Geometry(UntitledWindow());
        apart = !boxAt.Empty() && !dialogAt.Empty() && !boxAt.Meets(dialogAt) && screen.Holds(dialogAt);
        if (!apart)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(apart) << "box " << boxAt.x << "," << boxAt.y << " " << boxAt.width << "x" << boxAt.height
                       << ", dialog " << dialogAt.x << "," << dialogAt.y << " " << dialogAt.width << "x"
                       << dialogAt.height;
    EXPECT_NEAR(boxAt.x + boxAt.width / 2, screen.width / 2, 2) << "the box is centred on the screen";
    EXPECT_NEAR(boxAt.y + boxAt.height / 2, screen.height / 2, 2) << "the box is centred on the screen";
}

// A client floods the launcher with failed moves whose paths are far past the
// system's limit and with move errors, then ends. The launcher keeps none of
// those paths and opens one box at a time; once the client has ended, the box
// that is open is all the player answers before the launcher ends: the boxes
// still waiting are dropped, not answered one by one, however soon the player
// answers.
TEST(ClientFloodE2eTest, AFloodOfMoveFailuresStaysBoundedAndTheLauncherEndsWithTheClient) {
    E2eGame game;
    game.SetClientParameter("scenario", "moveflood");
    game.SetClientParameter("floodcount", "6000");
    game.SetClientParameter("pathbytes", "30000");
    game.SetClientParameter("exitcode", "6");
    ASSERT_TRUE(game.Serve()) << game.Error();
    auto launcher = game.Launch();

    // The client's command line names its install folder, which is this game's
    // alone; the bracket keeps the pattern from matching the shell that runs it.
    const std::string binary = E2eGame::kBinaryName;
    const std::string client = "pgrep -f '" + game.InstallFolder() + "/[" + binary.substr(0, 1) + "]" +
                               binary.substr(1) + "' >/dev/null";
    ASSERT_FALSE(WaitForVisibleWindow("Error", E2eGame::kWindowMs).empty()) << "no box opened";
    uint64_t peakKiB = 0;
    bool clientRuns = true;
    for (int round = 0; round < 600 && clientRuns; ++round) {
        peakKiB = std::max(peakKiB, PeakMemoryKiB(launcher->Pid()));
        clientRuns = RunCommand(client) == 0;
        if (clientRuns)
            RunCommand("sleep 0.1");
    }
    ASSERT_FALSE(clientRuns) << "the client did not end";
    EXPECT_EQ(VisibleWindows("Error"), 1) << "boxes are shown one at a time";

    int boxes = 0;
    int status = -1;
    bool ended = false;
    for (int round = 0; round < 20 && !ended; ++round) {
        const std::string window = WaitForVisibleWindow("Error", 2000);
        if (!window.empty() && Answer(window))
            ++boxes;
        ended = launcher->WaitForExit(1000, status);
    }
    ASSERT_TRUE(ended) << "the launcher did not end after its client";
    EXPECT_EQ(status, 6);
    EXPECT_EQ(launcher->FatalText(), "");
    EXPECT_EQ(boxes, 1) << "12000 failures, and only the open box is answered";
    // Some 110 MiB here; without bounds the 6000 moves alone kept 350 MiB of paths.
    EXPECT_LT(peakKiB, uint64_t{300} * 1024) << "peak resident memory in KiB";
}

// A client floods the launcher with move errors and, while a box is open,
// ends before its loading was a quarter done: the launcher asks about the
// graphics mode after it.
// The box open at the client's end is the only one left to answer; the boxes
// that waited do not come back once it is answered, so answering the prompt
// ends the launcher at once.
TEST(ClientFloodE2eTest, BoxesThatWaitedAreDroppedWhenTheGraphicsPromptFollowsTheClient) {
    E2eGame game;
    game.SetClientParameter("scenario", "moveflood");
    game.SetClientParameter("floodcount", "100");
    game.SetClientParameter("progress", "10");
    game.SetClientParameter("exitcode", "7");
    const std::string endFile = game.Home() + "/client-may-end";
    game.SetClientParameter("wait", "1");
    game.SetClientParameter("endwhen", endFile);
    ASSERT_TRUE(game.Serve()) << game.Error();
    auto launcher = game.Launch();

    const std::string box = WaitForVisibleWindow("Error", E2eGame::kWindowMs);
    ASSERT_FALSE(box.empty()) << "no box opened";
    ASSERT_TRUE(WriteWholeFile(endFile, ""));
    // The prompt has the boxes' title; it is the other window of that name.
    std::string prompt;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(E2eGame::kWindowMs);
    while (prompt.empty() && std::chrono::steady_clock::now() < end) {
        std::string visible;
        RunCommand("xdotool search --onlyvisible --name '^Error$' 2>/dev/null", &visible);
        for (size_t at = 0, next; (next = visible.find('\n', at)) != std::string::npos; at = next + 1)
            if (visible.substr(at, next - at) != box)
                prompt = visible.substr(at, next - at);
        if (prompt.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(prompt.empty()) << "the graphics prompt did not open";

    ASSERT_TRUE(Answer(box));
    // No: the mode stays, and the launcher ends, unless a box holds it back.
    ASSERT_EQ(RunCommand("timeout 30 xdotool windowfocus --sync " + prompt + " key Return"), 0);
    int status = -1;
    ASSERT_TRUE(launcher->WaitForExit(E2eGame::kLaunchMs, status)) << "a box that waited opened again";
    EXPECT_EQ(status, 7);
    EXPECT_EQ(launcher->FatalText(), "");
}

}  // namespace kv
