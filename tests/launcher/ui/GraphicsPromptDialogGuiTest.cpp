// The graphics-mode prompt on a real X server: every answer stores what it
// should and ends the launcher or keeps it open.
#include "launcher/graphics/GraphicsPromptHost.h"
#include "launcher/ui/GraphicsPromptDialog.h"
#include "libs/system/SystemInfo.h"

#include "UiTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <thread>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/html/htmlwin.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

bool UiTestNeedsDisplay() {
    return true;
}

namespace {

// The application as the prompt sees it, recording what the prompt does.
class RecordingHost : public GraphicsPromptHost {
public:
    std::map<std::string, std::string> preferences;
    std::map<std::string, std::string> messages = {
        {"zel_button_switch", "Switch"}, {"zel_never_ask", "Never ask"}, {"zel_use_default", "Use defaults"},
        {"zel_graphics_prompt5", "The game asked for its default settings."},
        {"zel_graphics_prompt3", "Driver %s %s is %s days old."},
    };
    std::optional<std::string> driversUrl = std::string("https://drivers.example/%d?a=1&b=2");
    int32_t loadingPercent = 5;
    uint32_t problems = 1;
    bool confirmSeen = false;
    std::optional<uint16_t> handshakeHeader = uint16_t{2};
    int exits = 0;
    int placed = 0;
    std::vector<std::string> opened;

    std::string Message(const std::string& key) const override {
        auto it = messages.find(key);
        return it == messages.end() ? key : it->second;
    }
    std::optional<std::string> GpuDriversUrlFormat() const override { return driversUrl; }
    std::string BuiltinText(int index) const override { return index == 29 ? "Error" : "graphics card"; }
    std::optional<std::string> GetPreference(const std::string& key) const override {
        auto it = preferences.find(key);
        return it == preferences.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    void SetPreference(const std::string& key, const std::string& value) override { preferences[key] = value; }
    uint32_t CheckGpu() override {
        if (!SystemInfo::Instance())
            new SystemInfo;
        return 1;
    }
    int32_t ClientLoadingPercent() const override { return loadingPercent; }
    uint32_t ClientProblemCount() const override { return problems; }
    uint32_t ClientProblemCount2() const override { return 0; }
    bool ClientConfirmSeen() const override { return confirmSeen; }
    bool ClientKillTimerStopped() const override { return false; }
    std::optional<uint16_t> ClientHandshakeHeader() const override { return handshakeHeader; }
    wxWindow* DialogParent() const override { return nullptr; }
    void PlaceDialog(wxDialog& dialog) override {
        ++placed;
        dialog.Move(100, 100);
    }
    void OpenBrowser(const std::string& url) override { opened.push_back(url); }
    void ExitLauncher() override {
        ++exits;
        if (GraphicsPromptDialog* open = GraphicsPromptDialog::OpenPrompt())
            open->Destroy();
    }
};

bool WaitFor(const std::function<bool()>& condition) {
    return PumpUntil(condition, std::chrono::seconds(5));
}

GraphicsPromptDialog* OpenAndShow(RecordingHost& host) {
    ShowGraphicsPrompt(host, true);
    GraphicsPromptDialog* dialog = GraphicsPromptDialog::OpenPrompt();
    if (dialog)
        WaitFor([dialog] { return dialog->IsShownOnScreen(); });
    return dialog;
}

// A real click through the X server's test extension.
void Click(wxWindow* window) {
    wxUIActionSimulator sim;
    wxRect rect = window->GetScreenRect();
    sim.MouseMove(rect.GetLeft() + rect.GetWidth() / 2, rect.GetTop() + rect.GetHeight() / 2);
    wxTheApp->Yield(true);
    sim.MouseClick();
}

class GraphicsPromptDialogGuiTest : public ::testing::Test {
protected:
    // The machine the prompt describes: an Intel adapter with an old driver whose
    // description needs escaping.
    static void SetUpTestSuite() {
        machineDir = new TempDir;
        WriteWholeFile(*machineDir / "gpu.txt", "gl_version=4.5\nvendor_id=0x8086\ndevice_id=0x2a42\n"
                                                "description=Mesa <Intel> & Co\ndriver_version=1.2\n"
                                                "driver_date=1000000000\n");
        setenv("KV_GPU_FIXTURE", (*machineDir / "gpu.txt").c_str(), 1);
    }
    static void TearDownTestSuite() {
        unsetenv("KV_GPU_FIXTURE");
        delete SystemInfo::Instance();
        delete machineDir;
    }
    static TempDir* machineDir;

    void TearDown() override {
        if (GraphicsPromptDialog* open = GraphicsPromptDialog::OpenPrompt())
            open->Destroy();
        WaitFor([] { return GraphicsPromptDialog::OpenPrompt() == nullptr; });
    }
    RecordingHost host;
};

TempDir* GraphicsPromptDialogGuiTest::machineDir = nullptr;

} // namespace

TEST_F(GraphicsPromptDialogGuiTest, ShowsTheTextsAndControls) {
    GraphicsPromptDialog* dialog = OpenAndShow(host);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetTitle(), "Error");
    EXPECT_EQ(host.placed, 1);
    auto* yes = wxDynamicCast(dialog->FindWindow(GraphicsPromptDialog::kSwitchId), wxButton);
    ASSERT_NE(yes, nullptr);
    EXPECT_EQ(yes->GetLabel(), "Switch");
    EXPECT_NE(dialog->FindWindow(GraphicsPromptDialog::kNoId), nullptr);
    EXPECT_NE(dialog->FindWindowByName("staticText", dialog), nullptr);
    EXPECT_NE(dialog->FindWindow(GraphicsPromptDialog::kUseDefaultId), nullptr);
    auto* check = wxDynamicCast(dialog->FindWindow(GraphicsPromptDialog::kNeverAskId), wxCheckBox);
    ASSERT_NE(check, nullptr);
    EXPECT_FALSE(check->GetValue());
    auto* html = wxDynamicCast(dialog->FindWindow(GraphicsPromptDialog::kHtmlId), wxHtmlWindow);
    ASSERT_NE(html, nullptr);
    wxString text = html->ToText();
    EXPECT_NE(text.Find("zel_graphics_prompt1_init"), wxNOT_FOUND) << text;   // loading stopped at 5 %
    EXPECT_NE(text.Find("Driver Mesa <Intel> & Co 1.2 is"), wxNOT_FOUND) << text;
    // A second request while one is open is dropped.
    ShowGraphicsPrompt(host, true);
    EXPECT_EQ(GraphicsPromptDialog::OpenPrompt(), dialog);
    EXPECT_EQ(host.placed, 1);
}

TEST_F(GraphicsPromptDialogGuiTest, WithoutHandshakeThereIsNoDefaultsButton) {
    host.handshakeHeader = uint16_t{1};
    GraphicsPromptDialog* dialog = OpenAndShow(host);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->FindWindow(GraphicsPromptDialog::kUseDefaultId), nullptr);
    EXPECT_EQ(dialog->FindWindowByName("staticText", dialog), nullptr);
}

TEST_F(GraphicsPromptDialogGuiTest, SwitchStoresTheOtherModeAndEnds) {
    GraphicsPromptDialog* dialog = OpenAndShow(host);
    ASSERT_NE(dialog, nullptr);
    Click(dialog->FindWindow(GraphicsPromptDialog::kSwitchId));
    ASSERT_TRUE(WaitFor([this] { return host.exits == 1 && !GraphicsPromptDialog::OpenPrompt(); }));
    EXPECT_EQ(host.preferences["compatibility"], "true");
    EXPECT_EQ(host.preferences.count("use_default_settings"), 0u);
}

TEST_F(GraphicsPromptDialogGuiTest, SwitchWithNormalForcedAndRecommendedStoresNothing) {
    host.preferences["compatibility"] = "false";
    GraphicsPromptDialog* dialog = OpenAndShow(host);
    ASSERT_NE(dialog, nullptr);
    Click(dialog->FindWindow(GraphicsPromptDialog::kSwitchId));
    ASSERT_TRUE(WaitFor([this] { return host.exits == 1; }));
    EXPECT_EQ(host.preferences["compatibility"], "false");
}

TEST_F(GraphicsPromptDialogGuiTest, NoEndsWithoutStoring) {
    GraphicsPromptDialog* dialog = OpenAndShow(host);
    ASSERT_NE(dialog, nullptr);
    Click(dialog->FindWindow(GraphicsPromptDialog::kNoId));
    ASSERT_TRUE(WaitFor([this] { return host.exits == 1 && !GraphicsPromptDialog::OpenPrompt(); }));
    EXPECT_TRUE(host.preferences.empty());
}

TEST_F(GraphicsPromptDialogGuiTest, UseDefaultsStoresTheRequestAndEnds) {
    GraphicsPromptDialog* dialog = OpenAndShow(host);
    ASSERT_NE(dialog, nullptr);
    Click(dialog->FindWindow(GraphicsPromptDialog::kUseDefaultId));
    ASSERT_TRUE(WaitFor([this] { return host.exits == 1; }));
    EXPECT_EQ(host.preferences["use_default_settings"], "1");
    EXPECT_EQ(host.preferences.count("compatibility"), 0u);
}

TEST_F(GraphicsPromptDialogGuiTest, CheckBoxStoresAndKeepsTheDialog) {
    GraphicsPromptDialog* dialog = OpenAndShow(host);
    ASSERT_NE(dialog, nullptr);
    wxWindow* check = dialog->FindWindow(GraphicsPromptDialog::kNeverAskId);
    Click(check);
    ASSERT_TRUE(WaitFor([this] { return host.preferences["dont_ask_graphics"] == "1"; }));
    Click(check);
    ASSERT_TRUE(WaitFor([this] { return host.preferences["dont_ask_graphics"] == "0"; }));
    EXPECT_EQ(host.exits, 0);
    EXPECT_EQ(GraphicsPromptDialog::OpenPrompt(), dialog);
}

TEST_F(GraphicsPromptDialogGuiTest, CloseBoxEndsWithoutStoring) {
    GraphicsPromptDialog* dialog = OpenAndShow(host);
    ASSERT_NE(dialog, nullptr);
    dialog->Close();
    ASSERT_TRUE(WaitFor([this] { return host.exits == 1 && !GraphicsPromptDialog::OpenPrompt(); }));
    EXPECT_TRUE(host.preferences.empty());
}

TEST_F(GraphicsPromptDialogGuiTest, EscapeAnswersNo) {
    GraphicsPromptDialog* dialog = OpenAndShow(host);
    ASSERT_NE(dialog, nullptr);
    dialog->Raise();
    dialog->SetFocus();
    wxUIActionSimulator sim;
    sim.Char(WXK_ESCAPE);
    ASSERT_TRUE(WaitFor([this] { return host.exits == 1; }));
    EXPECT_TRUE(host.preferences.empty());
}

TEST_F(GraphicsPromptDialogGuiTest, LinksOpenOnlyWebAddresses) {
    GraphicsPromptDialog* dialog = OpenAndShow(host);
    ASSERT_NE(dialog, nullptr);
    auto* html = wxDynamicCast(dialog->FindWindow(GraphicsPromptDialog::kHtmlId), wxHtmlWindow);
    ASSERT_NE(html, nullptr);
    for (const char* href : {"https://drivers.example/1?a=1&b=2", "file:///etc/passwd", "javascript:x"}) {
        wxHtmlLinkInfo info(href);
        wxHtmlLinkEvent event(GraphicsPromptDialog::kHtmlId, info);
        event.SetEventObject(html);
        html->GetEventHandler()->ProcessEvent(event);
    }
    ASSERT_EQ(host.opened.size(), 1u);
    EXPECT_EQ(host.opened[0], "https://drivers.example/1?a=1&b=2");
    EXPECT_EQ(host.exits, 0);
}

namespace {

// The first cell of the laid-out page that carries a link.
const wxHtmlCell* FindLinkCell(const wxHtmlCell* cell) {
    for (; cell; cell = cell->GetNext()) {
        if (cell->GetLink())
            return cell;
        if (const wxHtmlCell* inner = FindLinkCell(cell->GetFirstChild()))
            return inner;
    }
    return nullptr;
}

} // namespace

TEST_F(GraphicsPromptDialogGuiTest, TheDriverLinkOpensTheVendorPage) {
    GraphicsPromptDialog* dialog = OpenAndShow(host);
    ASSERT_NE(dialog, nullptr);
    auto* html = wxDynamicCast(dialog->FindWindow(GraphicsPromptDialog::kHtmlId), wxHtmlWindow);
    ASSERT_NE(html, nullptr);
    const wxHtmlCell* link = FindLinkCell(html->GetInternalRepresentation());
    ASSERT_NE(link, nullptr);
    wxPoint inPage = link->GetAbsPos() + wxPoint(link->GetWidth() / 2, link->GetHeight() / 2);
    wxPoint onScreen = html->ClientToScreen(html->CalcScrolledPosition(inPage));
    wxUIActionSimulator sim;
    sim.MouseMove(onScreen);
    wxTheApp->Yield(true);
    sim.MouseClick();
    ASSERT_TRUE(WaitFor([this] { return !host.opened.empty(); }));
    EXPECT_EQ(host.opened[0], "https://drivers.example/1?a=1&b=2");   // vendor 1, Intel
    EXPECT_EQ(host.exits, 0);
    EXPECT_EQ(GraphicsPromptDialog::OpenPrompt(), dialog);
}

TEST_F(GraphicsPromptDialogGuiTest, NeverAskSkipsAndFarClientsEndTheLauncher) {
    host.preferences["dont_ask_graphics"] = "1";
    ShowGraphicsPrompt(host, true);
    EXPECT_EQ(GraphicsPromptDialog::OpenPrompt(), nullptr);
    EXPECT_EQ(host.exits, 0);
    host.preferences.erase("dont_ask_graphics");
    host.confirmSeen = true;
    ShowGraphicsPrompt(host, true);
    EXPECT_EQ(GraphicsPromptDialog::OpenPrompt(), nullptr);
    EXPECT_EQ(host.exits, 1);
}

TEST_F(GraphicsPromptDialogGuiTest, ARequestFromAnotherThreadOpensOnTheUiThread) {
    std::thread worker([this] { ShowGraphicsPrompt(host, true); });
    worker.join();
    EXPECT_EQ(GraphicsPromptDialog::OpenPrompt(), nullptr);
    ASSERT_TRUE(WaitFor([] { return GraphicsPromptDialog::OpenPrompt() != nullptr; }));
}
