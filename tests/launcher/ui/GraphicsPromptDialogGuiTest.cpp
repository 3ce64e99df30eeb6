// The graphics-mode prompt on a real X server: every answer stores what it
// should and ends the launcher or keeps it open.
#include "launcher/config/ConfigDocument.h"
#include "launcher/settings/PreferencesStore.h"
#include "launcher/ui/DialogPlacement.h"
#include "launcher/ui/GraphicsPromptDialog.h"
#include "launcher/ui/WxUiThread.h"
#include "libs/system/SystemInfo.h"

#include "UiTestSupport.h"
#include "support/TempDir.h"
#include "support/fakes/FakeClientLink.h"
#include "support/fakes/FixedGraphics.h"
#include "support/fakes/RecordingBrowser.h"
#include "support/fakes/RecordingExit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/filesys.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/html/htmlwin.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

namespace kv {

// These tests click and key into real dialogs, so this file needs a display.
bool UiTestNeedsDisplay() {
    return true;
}

namespace {

// The driver URL holds a %d and raw & characters. The link tests expect it filled as /1, with
// "a=1&b=2" kept as written.
const char* kConfiguration = "msg=zel_button_switch=Switch\n"
                             "msg=zel_never_ask=Never ask\n"
                             "msg=zel_use_default=Use defaults\n"
                             "msg=zel_graphics_prompt5=The game asked for its default settings.\n"
                             "msg=zel_graphics_prompt3=Driver %s %s is %s days old.\n"
                             "zel_gpu_drivers_url=https://drivers.example/%d?a=1&b=2\n";

// Where the client's window reports its centre.
const wxPoint kAnchor(400, 300);

// Only forwards to PumpUntil, under a name that reads better in the tests.
bool WaitFor(const std::function<bool()>& condition) {
    return PumpUntil(condition);
}

class GraphicsPromptDialogGuiTest : public ::testing::Test {
protected:
    // The machine the prompt describes: an Intel adapter with an old driver whose
    // description needs escaping.
    static void SetUpTestSuite() {
        // The fixture file lives for the whole suite, because the SystemInfo created from it is
        // shared by all tests.
        machineDir = new TempDir;
        // The description holds <, > and &, so the prompt page has to escape it.
        // ShowsTheTextsAndControls looks for it verbatim in the page's text.
        WriteWholeFile(*machineDir / "gpu.txt", "gl_version=4.5\nvendor_id=0x8086\ndevice_id=0x2a42\n"
                                                "description=Mesa <Intel> & Co\ndriver_version=1.2\n"
                                                "driver_date=1000000000\n");
        // The third argument 1 overwrites any KV_GPU_FIXTURE already set in the environment.
        setenv("KV_GPU_FIXTURE", (*machineDir / "gpu.txt").c_str(), 1);
    }
    static void TearDownTestSuite() {
        unsetenv("KV_GPU_FIXTURE");
        // A single SystemInfo is shared across the suite, because onCheck creates one only when
        // none exists. It is deleted here, once.
        delete SystemInfo::Instance();
        delete machineDir;
    }
    static TempDir* machineDir;

    void SetUp() override {
        config.Parse(kConfiguration);
        // The normal mode recommended, after the machine has been described.
        graphics.onCheck = [] {
            // The machine is described once, on the first check, and later tests reuse that
            // instance.
            if (!SystemInfo::Instance())
                new SystemInfo;
        };
        // Ending the launcher destroys the prompt, as far as the prompt is concerned.
        launcherExit.onExit = [this] {
            // Without this, a test that ends the launcher would still find the prompt in the slot
            // afterwards.
            if (GraphicsPromptDialog* open = openPrompt.Current())
                open->Destroy();
        };
        // This anchor is what ShowsTheTextsAndControls expects the prompt to be centred on.
        placement.SetAnchor(kAnchor.x, kAnchor.y);
        // A client that stopped loading at 5 % with one problem, whose handshake asked
        // for the default settings, and whose window is up.
        link.facts.state = ClientLinkFacts::State::Ready;
        link.facts.loadingPercent = 5;
        link.facts.problemsOther = 1;
        link.facts.clientWindowUp = true;
        // WithoutHandshakeThereIsNoDefaultsButton sets this to 1 instead and expects both the Use
        // defaults button and the staticText window to disappear.
        link.facts.handshakeHeader = uint16_t{2};
    }
    void TearDown() override {
        // Each test must start with an empty slot. The prompt is closed, then the test waits until
        // the slot reports nothing.
        if (GraphicsPromptDialog* open = openPrompt.Current())
            open->Destroy();
        WaitFor([this] { return openPrompt.Current() == nullptr; });
    }
    GraphicsPromptDialog* OpenAndShow() {
        ShowGraphicsPrompt(services, true);
        GraphicsPromptDialog* dialog = openPrompt.Current();
        // A request that opens no prompt leaves the slot empty, and then there is nothing to wait
        // for.
        if (dialog)
            WaitFor([dialog] { return dialog->IsShownOnScreen(); });
        return dialog;
    }
    // The preferences file as saved; empty while nothing was ever stored.
    std::string StoredPreferences() const {
        std::string text;
        ReadWholeFile(preferencesDir / "preferences.cfg", text);
        return text;
    }

    TempDir preferencesDir;
    // Declared after preferencesDir, so the directory exists before the store is built on a path
    // inside it.
    PreferencesStore preferences{preferencesDir / "preferences.cfg"};
    ConfigDocument config;
    WxUiThread ui;
    FixedGraphics graphics;
    FakeClientLink link;
    DialogSlot<GraphicsPromptDialog> openPrompt;
    RecordingExit launcherExit;
    RecordingBrowser browser;
    DialogPlacement placement{link};
    // Declared last, because it holds references to the members above, and all of them must
    // already be constructed.
    const GraphicsPromptDialog::Services services{ui,           config.View(), preferences, graphics,  link,
                                                  launcherExit, browser,       placement,   openPrompt};
};

TempDir* GraphicsPromptDialogGuiTest::machineDir = nullptr;

}  // namespace

TEST_F(GraphicsPromptDialogGuiTest, ShowsTheTextsAndControls) {
    GraphicsPromptDialog* dialog = OpenAndShow();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetTitle(), "Error");
    const wxSize size = dialog->GetSize();
    // Worked example: a 300 by 200 dialog on the (400, 300) anchor would sit at (250, 200).
    EXPECT_EQ(dialog->GetPosition(), kAnchor - wxPoint(size.GetWidth() / 2, size.GetHeight() / 2))
        << "placed once, centred on the client's anchor";
    auto* yes = wxDynamicCast(dialog->FindWindow(GraphicsPromptDialog::kSwitchId), wxButton);
    ASSERT_NE(yes, nullptr);
    EXPECT_EQ(yes->GetLabel(), "Switch");
    EXPECT_NE(dialog->FindWindow(GraphicsPromptDialog::kNoId), nullptr);
    // This named window, like the defaults button, appears only with the handshake header set in
    // SetUp.
    EXPECT_NE(dialog->FindWindowByName("staticText", dialog), nullptr);
    EXPECT_NE(dialog->FindWindow(GraphicsPromptDialog::kUseDefaultId), nullptr);
    auto* check = wxDynamicCast(dialog->FindWindow(GraphicsPromptDialog::kNeverAskId), wxCheckBox);
    ASSERT_NE(check, nullptr);
    EXPECT_FALSE(check->GetValue());
    auto* html = wxDynamicCast(dialog->FindWindow(GraphicsPromptDialog::kHtmlId), wxHtmlWindow);
    ASSERT_NE(html, nullptr);
    wxString text = html->ToText();
    EXPECT_NE(text.Find("zel_graphics_prompt1_init"), wxNOT_FOUND) << text;  // loading stopped at 5 %
    // Finding the raw <, > and & here shows that the description was escaped for the page and
    // rendered back as plain text.
    EXPECT_NE(text.Find("Driver Mesa <Intel> & Co 1.2 is"), wxNOT_FOUND) << text;
    // A second request while one is open is dropped.
    dialog->Move(7, 9);
    ShowGraphicsPrompt(services, true);
    EXPECT_EQ(openPrompt.Current(), dialog);
    EXPECT_EQ(dialog->GetPosition(), wxPoint(7, 9)) << "not placed again";
}

// The page's error icon is the stock one pixel for pixel, its transparency
// included: no stray mark from a lossy format on the way.
TEST_F(GraphicsPromptDialogGuiTest, ErrorIconIsTheStockIconUnchanged) {
    ASSERT_NE(OpenAndShow(), nullptr);
    wxFileSystem files;
    // The icon is read back from wxWidgets' memory file system, under the name the page uses.
    std::unique_ptr<wxFSFile> file(files.OpenFile("memory:error.ico"));
    ASSERT_NE(file, nullptr);
    const wxImage shown(*file->GetStream(), wxBITMAP_TYPE_ANY);
    ASSERT_TRUE(shown.IsOk());
    wxImage stock = wxArtProvider::GetBitmap(wxART_ERROR, wxART_CMN_DIALOG).ConvertToImage();
    // When the stock image lacks alpha, InitAlpha gives it a full opaque alpha channel, so both
    // images compare channel by channel.
    if (!stock.HasAlpha())
        stock.InitAlpha();
    ASSERT_EQ(shown.GetSize(), stock.GetSize());
    int differing = 0;
    for (int y = 0; y < stock.GetHeight(); ++y) {
        for (int x = 0; x < stock.GetWidth(); ++x) {
            const unsigned char alpha = stock.GetAlpha(x, y);
            // A shown image without alpha counts as fully opaque at every pixel.
            const unsigned char shownAlpha = shown.HasAlpha() ? shown.GetAlpha(x, y) : 255;
            // Colour is ignored where the stock icon is fully transparent, because those pixels
            // are invisible whatever their colour.
            const bool sameColour = alpha == 0 || (shown.GetRed(x, y) == stock.GetRed(x, y) &&
                                                   shown.GetGreen(x, y) == stock.GetGreen(x, y) &&
                                                   shown.GetBlue(x, y) == stock.GetBlue(x, y));
            // Counting every differing pixel, instead of stopping at the first, gives a failure
            // message that shows the extent.
            differing += (shownAlpha != alpha || !sameColour) ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(GraphicsPromptDialogGuiTest, WithoutHandshakeThereIsNoDefaultsButton) {
    link.facts.handshakeHeader = uint16_t{1};
    GraphicsPromptDialog* dialog = OpenAndShow();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->FindWindow(GraphicsPromptDialog::kUseDefaultId), nullptr);
    EXPECT_EQ(dialog->FindWindowByName("staticText", dialog), nullptr);
}

TEST_F(GraphicsPromptDialogGuiTest, SwitchStoresTheOtherModeAndEnds) {
    GraphicsPromptDialog* dialog = OpenAndShow();
    ASSERT_NE(dialog, nullptr);
    ClickCentre(dialog->FindWindow(GraphicsPromptDialog::kSwitchId));
    ASSERT_TRUE(WaitFor([this] { return launcherExit.ExitCalls() == 1 && !openPrompt.Current(); }));
    // The other mode is stored as compatibility "true". The defaults request stays unset, which is
    // what EXPECT_FALSE on Get checks.
    EXPECT_EQ(preferences.Get("compatibility"), "true");
    EXPECT_FALSE(preferences.Get("use_default_settings"));
}

TEST_F(GraphicsPromptDialogGuiTest, SwitchWithNormalForcedAndRecommendedStoresNothing) {
    // With normal mode already forced and also recommended, Switch leaves the stored value as it
    // was and still ends the launcher.
    preferences.Set("compatibility", "false");
    GraphicsPromptDialog* dialog = OpenAndShow();
    ASSERT_NE(dialog, nullptr);
    ClickCentre(dialog->FindWindow(GraphicsPromptDialog::kSwitchId));
    ASSERT_TRUE(WaitFor([this] { return launcherExit.ExitCalls() == 1; }));
    EXPECT_EQ(preferences.Get("compatibility"), "false");
}

TEST_F(GraphicsPromptDialogGuiTest, NoEndsWithoutStoring) {
    GraphicsPromptDialog* dialog = OpenAndShow();
    ASSERT_NE(dialog, nullptr);
    ClickCentre(dialog->FindWindow(GraphicsPromptDialog::kNoId));
    ASSERT_TRUE(WaitFor([this] { return launcherExit.ExitCalls() == 1 && !openPrompt.Current(); }));
    // An empty file text means the preferences were never saved at all.
    EXPECT_EQ(StoredPreferences(), "");
}

TEST_F(GraphicsPromptDialogGuiTest, UseDefaultsStoresTheRequestAndEnds) {
    GraphicsPromptDialog* dialog = OpenAndShow();
    ASSERT_NE(dialog, nullptr);
    ClickCentre(dialog->FindWindow(GraphicsPromptDialog::kUseDefaultId));
    ASSERT_TRUE(WaitFor([this] { return launcherExit.ExitCalls() == 1; }));
    EXPECT_EQ(preferences.Get("use_default_settings"), "1");
    EXPECT_FALSE(preferences.Get("compatibility"));
}

TEST_F(GraphicsPromptDialogGuiTest, CheckBoxStoresAndKeepsTheDialog) {
    GraphicsPromptDialog* dialog = OpenAndShow();
    ASSERT_NE(dialog, nullptr);
    wxWindow* check = dialog->FindWindow(GraphicsPromptDialog::kNeverAskId);
    // Each click stores the new value right away. The second click stores "0" rather than removing
    // the key.
    ClickCentre(check);
    ASSERT_TRUE(WaitFor([this] { return preferences.Get("dont_ask_graphics") == "1"; }));
    ClickCentre(check);
    ASSERT_TRUE(WaitFor([this] { return preferences.Get("dont_ask_graphics") == "0"; }));
    EXPECT_EQ(launcherExit.ExitCalls(), 0);
    EXPECT_EQ(openPrompt.Current(), dialog);
}

TEST_F(GraphicsPromptDialogGuiTest, CloseBoxEndsWithoutStoring) {
    GraphicsPromptDialog* dialog = OpenAndShow();
    ASSERT_NE(dialog, nullptr);
    // Close is the same path as the window's close box.
    dialog->Close();
    ASSERT_TRUE(WaitFor([this] { return launcherExit.ExitCalls() == 1 && !openPrompt.Current(); }));
    EXPECT_EQ(StoredPreferences(), "");
}

TEST_F(GraphicsPromptDialogGuiTest, EscapeAnswersNo) {
    GraphicsPromptDialog* dialog = OpenAndShow();
    ASSERT_NE(dialog, nullptr);
    // Without a window manager nothing gives the dialog focus, so it is raised and focused by hand
    // before the simulated key.
    dialog->Raise();
    dialog->SetFocus();
    wxUIActionSimulator sim;
    sim.Char(WXK_ESCAPE);
    ASSERT_TRUE(WaitFor([this] { return launcherExit.ExitCalls() == 1; }));
    EXPECT_EQ(StoredPreferences(), "");
}

TEST_F(GraphicsPromptDialogGuiTest, LinksOpenOnlyWebAddresses) {
    GraphicsPromptDialog* dialog = OpenAndShow();
    ASSERT_NE(dialog, nullptr);
    auto* html = wxDynamicCast(dialog->FindWindow(GraphicsPromptDialog::kHtmlId), wxHtmlWindow);
    ASSERT_NE(html, nullptr);
    // Only the https address may reach the browser. The file and javascript links must be dropped
    // without ending the launcher.
    for (const char* href : {"https://drivers.example/1?a=1&b=2", "file:///etc/passwd", "javascript:x"}) {
        wxHtmlLinkInfo info(href);
        wxHtmlLinkEvent event(GraphicsPromptDialog::kHtmlId, info);
        event.SetEventObject(html);
        // Link events are delivered straight to the page's handler, so no mouse position is
        // involved.
        html->GetEventHandler()->ProcessEvent(event);
    }
    ASSERT_EQ(browser.Opened().size(), 1u);
    EXPECT_EQ(browser.Opened()[0], "https://drivers.example/1?a=1&b=2");
    EXPECT_EQ(launcherExit.ExitCalls(), 0);
}

TEST_F(GraphicsPromptDialogGuiTest, TheDriverLinkOpensTheVendorPage) {
    GraphicsPromptDialog* dialog = OpenAndShow();
    ASSERT_NE(dialog, nullptr);
    auto* html = wxDynamicCast(dialog->FindWindow(GraphicsPromptDialog::kHtmlId), wxHtmlWindow);
    ASSERT_NE(html, nullptr);
    const wxHtmlCell* link = FindLinkCell(html->GetInternalRepresentation());
    ASSERT_NE(link, nullptr);
    // The middle of the link cell is found in page coordinates, adjusted for scrolling, then
    // converted to screen coordinates for the simulated mouse.
    wxPoint inPage = link->GetAbsPos() + wxPoint(link->GetWidth() / 2, link->GetHeight() / 2);
    wxPoint onScreen = html->ClientToScreen(html->CalcScrolledPosition(inPage));
    wxUIActionSimulator sim;
    sim.MouseMove(onScreen);
    // Yielding lets the motion be processed before the click, so the page sees the pointer over
    // the link when the click arrives.
    wxTheApp->Yield(true);
    sim.MouseClick();
    ASSERT_TRUE(WaitFor([this] { return !browser.Opened().empty(); }));
    EXPECT_EQ(browser.Opened()[0], "https://drivers.example/1?a=1&b=2");  // vendor 1, Intel
    EXPECT_EQ(launcherExit.ExitCalls(), 0);
    EXPECT_EQ(openPrompt.Current(), dialog);
}

TEST_F(GraphicsPromptDialogGuiTest, NeverAskSkipsAndFarClientsEndTheLauncher) {
    // With never-ask stored, the request opens nothing and does not end the launcher either.
    preferences.Set("dont_ask_graphics", "1");
    ShowGraphicsPrompt(services, true);
    EXPECT_EQ(openPrompt.Current(), nullptr);
    EXPECT_EQ(launcherExit.ExitCalls(), 0);
    preferences.Erase("dont_ask_graphics");
    // With confirmSeen set and never-ask erased, no prompt opens, but the launcher is ended once.
    link.facts.confirmSeen = true;
    ShowGraphicsPrompt(services, true);
    EXPECT_EQ(openPrompt.Current(), nullptr);
    EXPECT_EQ(launcherExit.ExitCalls(), 1);
}

TEST_F(GraphicsPromptDialogGuiTest, ARequestFromAnotherThreadOpensOnTheUiThread) {
    std::thread worker([this] { ShowGraphicsPrompt(services, true); });
    // After the worker returns, nothing is open yet. The request opens only once the UI thread's
    // events are pumped.
    worker.join();
    EXPECT_EQ(openPrompt.Current(), nullptr);
    ASSERT_TRUE(WaitFor([this] { return openPrompt.Current() != nullptr; }));
}

// The client ends while an error box is open, and the client's window was
// where the box is: the prompt opens beside the box, never over it (the box
// takes every click until it is answered), and answers as usual once the box
// is answered.
TEST_F(GraphicsPromptDialogGuiTest, OpensBesideAnOpenBoxAndAnswersOnceItIsClosed) {
    const OpenedOverABox seen = OpenWhileABoxIsOpen([this](const wxRect& box) {
        // The anchor sits on the box's centre, so a placement that ignored the box would put the
        // prompt right on top of it.
        placement.SetAnchor(box.x + box.width / 2, box.y + box.height / 2);
        ShowGraphicsPrompt(services, true);
        return openPrompt.Current();
    });
    GraphicsPromptDialog* dialog = openPrompt.Current();
    ASSERT_NE(dialog, nullptr);
    // Apart is checked both on the frame the prompt was shown with and on where it actually landed
    // on the screen.
    EXPECT_TRUE(Apart(seen.box, seen.asShown)) << "as it was shown";
    EXPECT_TRUE(Apart(seen.box, seen.onScreen)) << "on the screen";
    // This click reaches the prompt only once the box has been answered and no longer takes every
    // click.
    ClickCentre(dialog->FindWindow(GraphicsPromptDialog::kNeverAskId));
    EXPECT_TRUE(WaitFor([this] { return preferences.Get("dont_ask_graphics") == "1"; }))
        << "the answered box left the prompt without clicks";
}

}  // namespace kv
