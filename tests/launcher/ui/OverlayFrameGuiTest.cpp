// The overlay where the window manager composites (xcompmgr under Xvfb): the shadow
// around the window, following it, handing presses on to it; and a screenshot.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>

#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/frame.h>

#include "UiTestSupport.h"
#include "launcher/ui/LauncherWindow.h"
#include "launcher/ui/OverlayFrame.h"
#include "support/TempDir.h"

// posix_spawnp hands this environment to xcompmgr, so it connects to the same display the tests
// draw on.
extern char** environ;

namespace kv {

// Answers true: every test here opens windows and reads pixels back from the screen.
bool UiTestNeedsDisplay() {
    return true;
}

namespace {

// xcompmgr for the length of the test program.
class Compositor {
public:
    // Spawns xcompmgr through a PATH lookup. If the spawn fails, pid stays -1, so Running() is
    // false and each test's SetUp fails instead of the suite crashing.
    Compositor() {
        char name[] = "xcompmgr";
        char* argv[] = {name, nullptr};
        if (posix_spawnp(&pid, "xcompmgr", nullptr, nullptr, argv, environ) != 0)
            pid = -1;
    }
    // Only a spawned compositor is signalled. waitpid reaps it, so no child outlives the test
    // program.
    ~Compositor() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    bool Running() const { return pid > 0; }

private:
    pid_t pid = -1;
};

// Every pixel check compares against this colour. The shadow must come out darker than it in red.
const wxColour kBackdrop(0x6d, 0x74, 0x80);

class OverlayGui : public testing::Test {
protected:
    // Runs once for the whole suite, so the compositor and backdrop are shared. The compositor
    // starts first. Transparent-background support on the backdrop shows compositing has begun.
    // PumpUntil's result is not checked here because SetUp asserts the same thing.
    static void SetUpTestSuite() {
        compositor = new Compositor;
        // A known backdrop under everything: Xvfb's root window stays black.
        backdrop = new wxFrame(nullptr, wxID_ANY, "backdrop", wxPoint(0, 0), wxSize(1280, 1024), wxBORDER_NONE);
        backdrop->SetBackgroundColour(kBackdrop);
        backdrop->Show();
        PumpUntil([] { return backdrop->IsTransparentBackgroundSupported(); });
    }
    // The pump with a never-true condition gives the backdrop's destruction 50 ms to be processed
    // before the compositor is stopped.
    static void TearDownTestSuite() {
        backdrop->Destroy();
        PumpUntil([] { return false; }, std::chrono::milliseconds(50));
        delete compositor;
    }

    void SetUp() override {
        ASSERT_TRUE(compositor->Running());
        ASSERT_TRUE(backdrop->IsTransparentBackgroundSupported()) << "xcompmgr did not start compositing";
        // Points the config at a file in the test's own folder, so the window reads and writes no
        // real settings. Set returns the previous config, which is deleted.
        delete wxConfigBase::Set(new wxFileConfig(wxEmptyString, wxEmptyString, configDir / "config.ini", wxEmptyString,
                                                  wxCONFIG_USE_LOCAL_FILE));
        window = CreateLauncherWindow(parts.Make());
        ASSERT_NE(window, nullptr);
        // Waits for the first paint, so the overlay has a picture to copy.
        PumpUntil([this] { return window->PaintCount() > 0; });
    }

    void TearDown() override {
        // Waits until the window has really gone, so the next test's window is the only one.
        if (window) {
            window->Destroy();
            EXPECT_TRUE(PumpUntil([] { return LauncherWindow::Get() == nullptr; }));
        }
        delete wxConfigBase::Set(nullptr);
    }

    static Compositor* compositor;
    static wxFrame* backdrop;
    TempDir configDir;
    TestWindowServices parts;
    LauncherWindow* window = nullptr;
};

Compositor* OverlayGui::compositor = nullptr;
wxFrame* OverlayGui::backdrop = nullptr;

TEST_F(OverlayGui, ShadowSurroundsTheWindowAndFollowsIt) {
    OverlayFrame* overlay = window->Overlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(LauncherWindow::DialogParent(), overlay);
    // The shadow's margins. The overlay sits 9 pixels up and left of the window, before and after
    // the Move.
    EXPECT_EQ(window->OverlayOffset(), wxPoint(9, 9));
    EXPECT_EQ(overlay->GetSize(), wxSize(738, 498));
    EXPECT_TRUE(overlay->IsShown());
    EXPECT_EQ(overlay->GetPosition(), window->GetPosition() - wxPoint(9, 9));
    window->Move(window->GetPosition() + wxPoint(40, -30));
    EXPECT_EQ(overlay->GetPosition(), window->GetPosition() - wxPoint(9, 9));
    window->Hide();
    EXPECT_FALSE(overlay->IsShown());
    window->Show();
    EXPECT_TRUE(overlay->IsShown());
}

TEST_F(OverlayGui, HiddenTheOverlayHoldsNoPictureAndShownTheSameAgain) {
    OverlayFrame* overlay = window->Overlay();
    ASSERT_NE(overlay, nullptr);
    const wxImage before = overlay->Picture().ConvertToImage();
    ASSERT_TRUE(before.IsOk());
    LauncherWindow::ShowFromAnyThread(false);
    EXPECT_FALSE(overlay->IsShown());
    EXPECT_FALSE(overlay->Picture().IsOk());
    LauncherWindow::ShowFromAnyThread(true);
    EXPECT_TRUE(overlay->IsShown());
    const wxImage after = overlay->Picture().ConvertToImage();
    ASSERT_TRUE(after.IsOk());
    ASSERT_EQ(after.GetSize(), before.GetSize());
    // Compares RGB bytes, three per pixel, to show the rebuilt picture matches the one released on
    // hiding.
    EXPECT_TRUE(
        std::equal(before.GetData(), before.GetData() + before.GetWidth() * before.GetHeight() * 3, after.GetData()));
    EXPECT_EQ(window->OverlayOffset(), wxPoint(9, 9)) << "the shadow's margins, as before";
}

TEST_F(OverlayGui, PressOnTheShadowDragsTheWindow) {
    OverlayFrame* overlay = window->Overlay();
    ASSERT_NE(overlay, nullptr);
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    // (3, 200) is inside the 9-pixel left margin, so it lands on the shadow, not the window.
    press.SetPosition(wxPoint(3, 200));
    press.SetEventObject(overlay);
    overlay->GetEventHandler()->ProcessEvent(press);
    EXPECT_TRUE(window->Dragging());
    wxMouseEvent release(wxEVT_LEFT_UP);
    // The same screen point in window coordinates: (3, 200) − (9, 9) = (−6, 191). The release goes
    // to the window, which ends the drag.
    release.SetPosition(wxPoint(-6, 191));
    release.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(release);
    EXPECT_FALSE(window->Dragging());
}

TEST_F(OverlayGui, ShadowIsBlendedOverTheBackdropAndScreenshotIsWritten) {
    LauncherWindow::SetStatusText("Checking game files...");
    LauncherWindow::ReportProgress(31, 100);
    // The backdrop as lowercase hex without the leading "#", to match the PixelHex strings.
    const wxString backdropHex = kBackdrop.GetAsString(wxC2S_HTML_SYNTAX).Lower().Mid(1);
    std::string shadow;
    wxImage screen;
    // Just outside the window's left edge lies the shadow: darker than the backdrop.
    EXPECT_TRUE(PumpUntil([&] {
        screen = CaptureScreen();
        // 3 pixels left of the window, inside the shadow. The far point, 20 pixels out, lies past
        // the shadow and must show bare backdrop.
        const wxPoint p = window->GetPosition() + wxPoint(-3, 200);
        shadow = PixelHex(screen, p.x, p.y);
        const wxPoint far = window->GetPosition() + wxPoint(-20, 200);
        // The bar past 31 % shows the newest picture has reached the screen.
        const wxPoint bar(155 + 300, 405 + 5);
        const wxPoint barOnScreen = window->GetPosition() + bar;
        // Comparing the screen with the window's own picture at the same point makes a stale frame
        // retry instead of pass.
        const bool fresh = PixelHex(screen, barOnScreen.x, barOnScreen.y) ==
                           PixelHex(window->Picture().ConvertToImage(), bar.x, bar.y);
        return fresh && PixelHex(screen, far.x, far.y) == backdropHex && shadow != backdropHex &&
               screen.GetRed(p.x, p.y) < kBackdrop.Red();
    })) << "shadow pixel "
        << shadow;
    // 24 pixels around the window, wider than the 9-pixel shadow, so the screenshot shows the
    // whole shadow and some backdrop.
    const wxRect rect(window->GetPosition() - wxPoint(24, 24), window->GetClientSize() + wxSize(48, 48));
    const std::filesystem::path folder = std::filesystem::path(KV_BUILD_DIR) / "screenshots";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(
        screen.GetSubImage(rect).SaveFile((folder / "loading-window-composited.png").string(), wxBITMAP_TYPE_PNG));
}

}  // namespace

}  // namespace kv
