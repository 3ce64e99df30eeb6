// The moving-files dialog on a real X server, driven by the client's move
// messages as the launcher follows them: it opens at the first move, its bar
// follows the results, the player cannot close it, and it goes (telling the
// client) when the moves are complete.
#include "launcher/client/ClientFileMoves.h"
#include "launcher/config/ConfigDocument.h"
#include "launcher/ui/DialogPlacement.h"
#include "launcher/ui/MovingFilesDialog.h"
#include "launcher/ui/MovingFilesProgress.h"

#include "UiTestSupport.h"
#include "support/TempDir.h"
#include "support/fakes/FakeClientLink.h"
#include "support/fakes/RecordingDialogs.h"
#include "support/fakes/RecordingQuitAnswers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/config.h>
#include <wx/display.h>
#include <wx/fileconf.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

namespace kv {

bool UiTestNeedsDisplay() {
    return true;
}

namespace {

bool WaitFor(const std::function<bool()>& condition) {
    return PumpUntil(condition);
}

class MovingFilesDialogGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        config.Parse("msg=zel_moving_files=Moving your files...\n");
        // Where a loading window keeps its position.
        delete wxConfigBase::Set(new wxFileConfig(wxEmptyString, wxEmptyString, configDir / "config.ini", wxEmptyString,
                                                  wxCONFIG_USE_LOCAL_FILE));
    }
    void TearDown() override {
        if (MovingFilesDialog* open = openDialog.Current())
            open->Dismiss();
        if (LauncherWindow* window = LauncherWindow::Get()) {
            window->Destroy();
            WaitFor([] { return LauncherWindow::Get() == nullptr; });
        }
        RunPostedCalls(ui);
        delete wxConfigBase::Set(nullptr);
    }
    wxGauge* Gauge(MovingFilesDialog& dialog) {
        return wxDynamicCast(dialog.FindWindowByName("gauge", &dialog), wxGauge);
    }

    TempDir configDir;
    TestWindowServices loadingWindow;  // for the tests that open one
    WxUiThread ui;
    ConfigDocument config;
    FakeClientLink link;
    DialogPlacement placement{link};
    RecordingQuitAnswers client;
    RecordingDialogs dialogs;  // failure boxes are recorded, not shown: this test is about the progress window
    DialogSlot<MovingFilesDialog> openDialog;
    MovingFilesProgress progress{MovingFilesDialog::Services{config.View(), placement, client, openDialog}};
    ClientFileMoves moves{config.View(), dialogs, progress};
};

}  // namespace

TEST_F(MovingFilesDialogGuiTest, OpensAtTheFirstMoveAndFollowsTheResults) {
    moves.Begin();
    EXPECT_EQ(openDialog.Current(), nullptr) << "a batch without moves shows nothing";
    moves.Queued("/old/a", "/new/a");
    MovingFilesDialog* dialog = openDialog.Current();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitFor([dialog] { return dialog->IsShownOnScreen(); }));
    EXPECT_EQ(dialog->GetName(), "dialog");
    EXPECT_EQ(dialog->GetTitle(), "");
    auto* text = wxDynamicCast(dialog->FindWindowByName("staticText", dialog), wxStaticText);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetLabel(), "Moving your files...");
    wxGauge* gauge = Gauge(*dialog);
    ASSERT_NE(gauge, nullptr);
    EXPECT_GE(gauge->GetSize().GetWidth(), 341);
    EXPECT_EQ(gauge->GetRange(), 1);
    EXPECT_EQ(gauge->GetValue(), 0);

    moves.Queued("/old/b", "/new/b");
    moves.Queued("/old/c", "/new/c");
    moves.Result(0, 0, "/old/a", "/new/a");
    moves.Result(2, 0, "/old/b", "/new/b");
    EXPECT_EQ(openDialog.Current(), dialog) << "one dialog for the whole batch";
    EXPECT_EQ(gauge->GetRange(), 3);
    EXPECT_EQ(gauge->GetValue(), 2) << "failures count as finished too";
    EXPECT_TRUE(client.Log().Entries().empty());
}

TEST_F(MovingFilesDialogGuiTest, ThePlayerCannotCloseIt) {
    moves.Begin();
    moves.Queued("/old/a", "/new/a");
    MovingFilesDialog* dialog = openDialog.Current();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitFor([dialog] { return dialog->IsShownOnScreen(); }));
    EXPECT_FALSE(dialog->Close()) << "the close request is vetoed";
    RunPostedCalls(ui);
    EXPECT_EQ(openDialog.Current(), dialog);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_TRUE(client.Log().Entries().empty());
}

TEST_F(MovingFilesDialogGuiTest, ClosesWhenCompleteAndTellsTheClient) {
    moves.Begin();
    moves.Queued("/old/a", "/new/a");
    moves.Queued("/old/b", "/new/b");
    MovingFilesDialog* dialog = openDialog.Current();
    ASSERT_NE(dialog, nullptr);
    wxWindowID id = dialog->GetId();
    moves.Result(0, 0, "/old/a", "/new/a");
    moves.Result(0, 0, "/old/b", "/new/b");
    EXPECT_NE(openDialog.Current(), nullptr) << "open until the client ends the batch";
    moves.End();
    EXPECT_EQ(openDialog.Current(), nullptr);
    ASSERT_TRUE(WaitFor([this] { return !client.Log().Entries().empty(); })) << "the dialog was never destroyed";
    EXPECT_EQ(client.Log().Entries(), std::vector<std::string>{"Client.QuitAnswer 0"});
    EXPECT_EQ(wxWindow::FindWindowById(id), nullptr);
    EXPECT_FALSE(moves.Running());

    // A later batch opens a dialog of its own.
    moves.Begin();
    moves.Queued("/old/c", "/new/c");
    EXPECT_NE(openDialog.Current(), nullptr);
}

namespace {

// The visible window of that exact name, as the X server has it; empty when none.
wxRect VisibleWindowRect(const std::string& name) {
    const std::string command = "xdotool search --onlyvisible --name '^" + name +
                                "$' getwindowgeometry --shell 2>/dev/null | head -5";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::map<std::string, int> values;
    char line[128];
    while (std::fgets(line, sizeof line, pipe)) {
        const std::string text(line);
        const size_t equals = text.find('=');
        if (equals != std::string::npos)
            values[text.substr(0, equals)] = std::atoi(text.c_str() + equals + 1);
    }
    pclose(pipe);
    if (!values.count("WIDTH"))
        return {};
    return {values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]};
}

}  // namespace

// The dialog stays on top of every window: while an error box is open it
// stands clear of it, so that the box's text (why a move failed) and the
// progress can both be read. Both are parented to the loading window, where
// the toolkit centres the box and the dialog is centred too. Checked on the X
// server's geometry of the open box, with a screenshot left in the build
// folder, for the dialog that was open when the box came and for one that
// opens while the box is open.
TEST_F(MovingFilesDialogGuiTest, AnErrorBoxAndTheDialogStandApart) {
    LauncherWindow* window = CreateLauncherWindow(loadingWindow.Make());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitFor([window] { return window->PaintCount() > 0; }));
    moves.Begin();
    moves.Queued("/old/a", "/new/a");
    MovingFilesDialog* dialog = openDialog.Current();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitFor([dialog] { return dialog->IsShownOnScreen(); }));

    struct Seen {
        wxRect box;
        wxRect dialog;
        bool dialogShown = false;
    };
    std::vector<Seen> seen;
    // Until both are on the screen and apart, or the patience is spent.
    auto look = [&seen](MovingFilesDialog* open) {
        Seen now;
        PumpUntil([&] {
            now = {VisibleWindowRect("Error"), open->GetScreenRect(), open->IsShownOnScreen()};
            return !now.box.IsEmpty() && now.dialogShown && !now.box.Intersects(now.dialog);
        });
        seen.push_back(now);
    };
    wxTheApp->CallAfter([&] {
        look(dialog);
        // The batch completes and a new one begins while the box is open.
        moves.Result(0, 0, "/old/a", "/new/a");
        moves.End();
        moves.Begin();
        moves.Queued("/old/b", "/new/b");
        dialog = openDialog.Current();
        if (dialog)
            look(dialog);
        const wxImage screen = CaptureScreen();
        if (screen.IsOk())
            screen.SaveFile(wxString::FromUTF8(std::string(KV_BUILD_DIR) + "/moving-files-and-box.png"),
                            wxBITMAP_TYPE_PNG);
        EXPECT_EQ(std::system("xdotool search --onlyvisible --name '^Error$' windowfocus --sync key Return"), 0);
    });
    {
        // Gone before its parent is.
        wxMessageDialog error(placement.Parent(),
                              "Cannot move a.dat.\n\nAccess is denied.\n\nIt is moved again when the launcher ends.",
                              "Error", wxOK | wxICON_ERROR | wxCENTRE);
        error.ShowModal();
    }
    ASSERT_EQ(seen.size(), 2u) << "no dialog opened during the box";
    const wxRect screen = wxDisplay(0u).GetGeometry();
    for (const Seen& s : seen) {
        ASSERT_FALSE(s.box.IsEmpty()) << "the box was not seen";
        EXPECT_TRUE(s.dialogShown);
        EXPECT_FALSE(s.box.Intersects(s.dialog))
            << "box " << s.box.x << "," << s.box.y << " " << s.box.width << "x" << s.box.height << ", dialog "
            << s.dialog.x << "," << s.dialog.y << " " << s.dialog.width << "x" << s.dialog.height;
        EXPECT_TRUE(screen.Contains(s.dialog)) << "the dialog is whole on the screen";
    }
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(WaitFor([dialog] { return dialog->IsShownOnScreen(); })) << "still shown once the box has closed";
}

}  // namespace kv
