// The update dialog on a real X server, answering the real self-update that
// the launch task steps: its message, the change history fetched from the
// stand-in server, and every way of answering it.
#include "launcher/launch/TestLaunch.h"
#include "launcher/ui/DialogPlacement.h"
#include "launcher/ui/UpdateDialog.h"
#include "launcher/ui/WxUiThread.h"
#include "launcher/update/ChangeLog.h"

#include "UiTestSupport.h"
#include "support/StandinServer.h"
#include "support/TempDir.h"
#include "support/fakes/FakeClientLink.h"
#include "support/fakes/RecordingBrowser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/grid.h>
#include <wx/html/htmlwin.h>
#include <wx/uiaction.h>

namespace kv {

// Returning true sends this program through RunWithDisplay, with an X server and an active event
// loop.
bool UiTestNeedsDisplay() {
    return true;
}

namespace {

// Waits at most kUiPatience; the result is false only on time-out.
bool WaitFor(const std::function<bool()>& condition) {
    return PumpUntil(condition);
}

// A real click through the X server's test extension.
void ClickAt(const wxPoint& onScreen) {
    wxUIActionSimulator sim;
    sim.MouseMove(onScreen);
    wxTheApp->Yield(true);
    sim.MouseClick();
}

void Click(wxWindow* window) {
    const wxRect rect = window->GetScreenRect();
    ClickAt(wxPoint(rect.GetLeft() + rect.GetWidth() / 2, rect.GetTop() + rect.GetHeight() / 2));
}

// Fixtures live in the update folder under the test data folder given at build time.
std::string Fixture(const std::string& name) {
    return std::string(KV_TEST_DATA_DIR) + "/update/" + name;
}

class UpdateDialogGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // launcher_version 230 reads as 2.3.0 next to the launcher's own 2.2.4, as VersionText
        // turns 1307 into 13.0.7; the link carries two query parts, checked when the browser gets
        // it.
        launch.config.Parse("launcher_version=230\nmsg=new_version_link=https://kelvane.example/download?a=1&b=2\n");
        launch.dialogs.updateOffered = true;
        // The task's update answer opens the dialog through the same services the tests use.
        launch.dialogs.answerUpdate = [this] { ShowUpdateDialog(services); };
        launch.exit.SetExitCode(7);  // set before: no answer changes it
    }
    void TearDown() override {
        // Destroying an open dialog counts as quitting, so the step thread gets its answer and can
        // then be joined.
        if (UpdateDialog* open = openDialog.Current())
            open->Destroy();
        WaitFor([this] { return openDialog.Current() == nullptr; });
        if (stepper.joinable())
            stepper.join();
    }

    // Serves the change history and points the dialog at it.
    void ServeChangeLog(const std::string& fixture) {
        ASSERT_TRUE(server.Start({"--changelog", Fixture(fixture)})) << server.Error();
        services.changeLogUrl = server.HttpUrl("/downloads/changelog.json");
    }

    // The task's offer state, stepped on a thread of its own (it waits for the
    // answer), and the dialog it opens.
    UpdateDialog* Offer() {
        LauncherTaskTestAccess::SetState(launch.Task(), LaunchState::OfferUpdate);
        // Step blocks until the dialog is answered, so it runs off the UI thread while this thread
        // keeps pumping events.
        stepper = std::thread([this] { launch.Task().Step(); });
        // Returns null on time-out, which each test checks before it touches the dialog.
        if (!WaitFor([this] { return openDialog.Current() && openDialog.Current()->IsShownOnScreen(); }))
            return nullptr;
        return openDialog.Current();
    }

    // Waits for the task to take the answer.
    void ExpectAnswer(LaunchState next, bool exits) {
        // The step thread is joined only once the state has left OfferUpdate, so join does not
        // block on an unanswered dialog.
        ASSERT_TRUE(WaitFor([this] { return launch.Task().State() != LaunchState::OfferUpdate; }));
        stepper.join();
        EXPECT_EQ(launch.Task().State(), next);
        EXPECT_EQ(launch.exit.ExitCalls() > 0, exits);
        // Stays 7 whatever the answer, so no answer sets an exit code of its own.
        EXPECT_EQ(launch.exit.ExitCode(), 7);
        EXPECT_TRUE(WaitFor([this] { return openDialog.Current() == nullptr; }));
    }

    wxGrid* FilledGrid(UpdateDialog* dialog) {
        auto* grid = wxDynamicCast(dialog->FindWindowByName("grid"), wxGrid);
        // Even if the rows never come, the grid is returned and the caller's row checks fail.
        if (grid)
            WaitFor([grid] { return grid->GetNumberRows() > 0; });
        return grid;
    }

    // Declaration order matters: launch needs home's path, placement needs link, and services
    // refers to ui, launch, browser, placement and openDialog, all declared above it.
    TempDir home;
    TestLaunch launch{home.Path()};
    WxUiThread ui;
    RecordingBrowser browser;
    FakeClientLink link;
    DialogPlacement placement{link};
    DialogSlot<UpdateDialog> openDialog;
    // Tests that never call ServeChangeLog keep this change history address.
    UpdateDialog::Services services{ui,
                                    launch.config.View(),
                                    launch.preferences,
                                    browser,
                                    placement,
                                    openDialog,
                                    launch.updateAnswer,
                                    "http://127.0.0.1:9/downloads/changelog.json",
                                    std::string()};
    StandinServer server;
    std::thread stepper;
};

TEST_F(UpdateDialogGuiTest, MessageNamesBothVersionsAndInstallGoesOnToTheDownload) {
    ServeChangeLog("changelog-valid.json");
    UpdateDialog* dialog = Offer();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetTitle(), "Update Available");
    auto* html = wxDynamicCast(dialog->FindWindow(UpdateDialog::kHtmlId), wxHtmlWindow);
    ASSERT_NE(html, nullptr);
    const wxString text = html->ToText();
    EXPECT_NE(text.Find("2.2.4"), wxNOT_FOUND) << text;
    EXPECT_NE(text.Find("2.3.0"), wxNOT_FOUND) << text;

    wxGrid* grid = FilledGrid(dialog);
    ASSERT_NE(grid, nullptr);
    // The valid fixture yields two rows; the first names 2.2.5, with its changes on two lines in
    // one cell.
    ASSERT_EQ(grid->GetNumberRows(), 2);
    EXPECT_EQ(grid->GetRowLabelValue(0), "2.2.5");
    EXPECT_EQ(grid->GetCellValue(0, 0), "2026-11-30");
    EXPECT_EQ(grid->GetCellValue(0, 1), "Faster start\nFixed the progress bar");
    EXPECT_EQ(grid->GetColLabelValue(0), "Date");
    EXPECT_EQ(grid->GetColLabelValue(1), "Comments");

    wxWindow* install = dialog->FindWindow(UpdateDialog::kInstallId);
    ASSERT_NE(install, nullptr);
    EXPECT_EQ(install->GetLabel(), "Install");
    Click(install);
    // Install goes on to the download and leaves the launcher running, so no exit call is
    // expected.
    ExpectAnswer(LaunchState::StartSetupDownload, false);
}

TEST_F(UpdateDialogGuiTest, ChangeHistoryFixturesFillTheGrid) {
    const struct {
        const char* fixture;
        int rows;
        std::vector<std::string> labels;  // of the filled rows; the rest keep the grid's own
        std::string firstChanges;
    } cases[] = {
        {"changelog-missing-changes.json", 3, {"2.2.6", "2.2.4"}, "First"},
        {"changelog-non-ascii.json", 1, {"2.2.5"}, "Übersetzung verbessert\nCorreção da barra de progresso\n日本語"},
        {"changelog-long-date.json", 1, {"2.2.5"}, "A date from the network that is far too long"},
        {"changelog-invalid.json", 0, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        StandinServer fixtureServer;
        ASSERT_TRUE(fixtureServer.Start({"--changelog", Fixture(c.fixture)})) << fixtureServer.Error();
        services.changeLogUrl = fixtureServer.HttpUrl("/downloads/changelog.json");
        // Opened directly, with no task stepping, so no answer is awaited.
        ShowUpdateDialog(services);
        UpdateDialog* dialog = openDialog.Current();
        ASSERT_NE(dialog, nullptr);
        auto* grid = wxDynamicCast(dialog->FindWindowByName("grid"), wxGrid);
        ASSERT_NE(grid, nullptr);
        // The transfer is over once the log has the request; the grid follows.
        ASSERT_TRUE(fixtureServer.WaitForLogLines(1));
        // With rows expected, waits for their count; with none, pumps for ten poll intervals, so a
        // grid filled late would still show up in the check below.
        if (c.rows > 0)
            WaitFor([grid, &c] { return grid->GetNumberRows() == c.rows; });
        else
            PumpUntil([] { return false; }, std::chrono::milliseconds(10 * UpdateDialog::kPollMs));
        ASSERT_EQ(grid->GetNumberRows(), c.rows);
        for (size_t i = 0; i < c.labels.size(); ++i)
            EXPECT_EQ(grid->GetRowLabelValue(static_cast<int>(i)).utf8_string(), c.labels[i]);
        if (c.rows > 0) {
            EXPECT_EQ(grid->GetCellValue(0, 1).utf8_string(), c.firstChanges);
            // The comments column keeps at least kMinCommentsWidth, even for the fixture with an
            // overlong date.
            EXPECT_GE(grid->GetColSize(1), kMinCommentsWidth);
        }
        // Each case closes its dialog and waits for the slot to empty, so the next case finds a
        // new one.
        dialog->Destroy();
        ASSERT_TRUE(WaitFor([this] { return openDialog.Current() == nullptr; }));
    }
}

TEST_F(UpdateDialogGuiTest, QuitEndsTheLauncher) {
    UpdateDialog* dialog = Offer();
    ASSERT_NE(dialog, nullptr);
    wxWindow* quit = dialog->FindWindow(UpdateDialog::kQuitId);
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->GetLabel(), "Quit");
    Click(quit);
    ExpectAnswer(LaunchState::Finished, true);
}

TEST_F(UpdateDialogGuiTest, EscapeEndsTheLauncher) {
    UpdateDialog* dialog = Offer();
    ASSERT_NE(dialog, nullptr);
    // Raised and focused so the simulated Escape goes to this dialog.
    dialog->Raise();
    dialog->SetFocus();
    wxUIActionSimulator sim;
    sim.Char(WXK_ESCAPE);
    ExpectAnswer(LaunchState::Finished, true);
}

TEST_F(UpdateDialogGuiTest, CloseBoxEndsTheLauncher) {
    UpdateDialog* dialog = Offer();
    ASSERT_NE(dialog, nullptr);
    dialog->Close();
    ExpectAnswer(LaunchState::Finished, true);
}

TEST_F(UpdateDialogGuiTest, DownloadPageLinkOpensTheBrowserAndEndsTheLauncher) {
    UpdateDialog* dialog = Offer();
    ASSERT_NE(dialog, nullptr);
    auto* html = wxDynamicCast(dialog->FindWindow(UpdateDialog::kHtmlId), wxHtmlWindow);
    ASSERT_NE(html, nullptr);
    const wxHtmlCell* link = FindLinkCell(html->GetInternalRepresentation());
    ASSERT_NE(link, nullptr);
    // The link cell's middle in page coordinates, made scrolled client coordinates, then screen
    // ones for the real click.
    const wxPoint inPage = link->GetAbsPos() + wxPoint(link->GetWidth() / 2, link->GetHeight() / 2);
    ClickAt(html->ClientToScreen(html->CalcScrolledPosition(inPage)));
    ExpectAnswer(LaunchState::Finished, true);
    ASSERT_EQ(browser.Opened().size(), 1u);
    EXPECT_EQ(browser.Opened()[0], "https://kelvane.example/download?a=1&b=2");
}

TEST_F(UpdateDialogGuiTest, OtherLinksAreNotOpenedButStillQuit) {
    UpdateDialog* dialog = Offer();
    ASSERT_NE(dialog, nullptr);
    auto* html = wxDynamicCast(dialog->FindWindow(UpdateDialog::kHtmlId), wxHtmlWindow);
    ASSERT_NE(html, nullptr);
    // A link event sent directly, not a click, with an address that is not the download page; the
    // dialog still quits and opens nothing.
    wxHtmlLinkInfo info("file:///etc/passwd");
    wxHtmlLinkEvent event(UpdateDialog::kHtmlId, info);
    event.SetEventObject(html);
    html->GetEventHandler()->ProcessEvent(event);
    ExpectAnswer(LaunchState::Finished, true);
    EXPECT_TRUE(browser.Opened().empty());
}

TEST_F(UpdateDialogGuiTest, DestroyedWithoutAnAnswerCountsAsQuit) {
    UpdateDialog* dialog = Offer();
    ASSERT_NE(dialog, nullptr);
    dialog->Destroy();  // as the launcher's end does
    ExpectAnswer(LaunchState::Finished, true);
}

}  // namespace

}  // namespace kv
