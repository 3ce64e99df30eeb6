// The real loading window under Xvfb (no window manager, no compositor): what reaches
// the screen, the buttons, dragging, the saved position and updates from many threads.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <cstdlib>
#include <future>
#include <wx/app.h>
#include <wx/config.h>
#include <wx/fileconf.h>

#include "UiTestSupport.h"
#include "launcher/ui/LauncherWindow.h"
#include "launcher/ui/SkinFontFile.h"
#include "support/TempDir.h"

namespace kv {

// These tests read pixels back from the screen, so this file needs a display.
bool UiTestNeedsDisplay() {
    return true;
}

namespace {

// A point of the image where all the states are opaque and pairwise different.
wxPoint DistinctOpaquePoint(const std::vector<wxImage>& states) {
    // The scan starts at the middle row and goes down, left to right. It returns the first pixel
    // where every state is opaque and no two states share a colour. (-1, -1) means no such pixel,
    // which the tests reject.
    const wxSize size = states[0].GetSize();
    for (int y = size.GetHeight() / 2; y < size.GetHeight(); ++y) {
        for (int x = 0; x < size.GetWidth(); ++x) {
            bool ok = true;
            for (size_t i = 0; i < states.size() && ok; ++i) {
                ok = states[i].GetAlpha(x, y) == 255;
                for (size_t j = 0; j < i && ok; ++j)
                    ok = PixelHex(states[i], x, y) != PixelHex(states[j], x, y);
            }
            if (ok)
                return wxPoint(x, y);
        }
    }
    return wxPoint(-1, -1);
}

// The resource stacks three square states vertically, state i at y = i * size; with size 24 the
// third starts at y 48. The button test expects the first at rest, the second under the pointer
// and the third while pressed.
std::vector<wxImage> StateImages(const wxString& name, int size) {
    const wxImage whole = LoadPngResourceImage(name);
    std::vector<wxImage> states;
    for (int i = 0; i < 3; ++i)
        states.push_back(whole.GetSubImage(wxRect(0, i * size, size, size)));
    return states;
}

class LauncherWindowGui : public testing::Test {
protected:
    // Each test writes to its own configuration file, so a position saved by one test cannot move
    // the window in another.
    void SetUp() override {
        delete wxConfigBase::Set(new wxFileConfig(wxEmptyString, wxEmptyString, configDir / "config.ini", wxEmptyString,
                                                  wxCONFIG_USE_LOCAL_FILE));
    }

    void TearDown() override {
        // The window is destroyed before the configuration is removed, so anything it saves on the
        // way out lands in the temporary file.
        DestroyWindow();
        delete wxConfigBase::Set(nullptr);
    }

    LauncherWindow* Open() {
        window = CreateLauncherWindow(parts.Make());
        // The wait for the first paint means every test starts from a window that has drawn once.
        if (window)
            PumpUntil([this] { return window->PaintCount() > 0; });
        return window;
    }

    void DestroyWindow() {
        if (!window)
            return;
        window->Destroy();
        // Destroy is deferred until events are pumped, so the helper waits for Get to report no
        // window.
        ASSERT_TRUE(PumpUntil([] { return LauncherWindow::Get() == nullptr; }));
        window = nullptr;
    }

    // The event is processed synchronously at window coordinates, without going through the X
    // server.
    void Send(wxEventType type, const wxPoint& p) {
        wxMouseEvent event(type);
        event.SetPosition(p);
        event.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(event);
    }

    // Progress from the UI thread is drawn on the next turn of the event loop.
    void ReportAndDraw(int64_t numerator, int64_t denominator) {
        LauncherWindow::ReportProgress(numerator, denominator);
        // The assertion fails if the posted calls could not be run.
        ASSERT_TRUE(RunPostedCalls(parts.ui));
    }

    void PressKey(int code) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(event);
    }

    // Waits until the screen shows colour at the window point p.
    std::string ScreenPixelBecomes(const wxPoint& p, const std::string& colour) {
        std::string last;
        PumpUntil([&] {
            // With no window manager adding a frame, the window's position plus a window point is
            // the screen point.
            const wxPoint screen = window->GetPosition() + p;
            last = PixelHex(CaptureScreen(), screen.x, screen.y);
            return last == colour;
        });
        // The last colour seen is returned, so a failed comparison prints what the screen actually
        // showed.
        return last;
    }

    // Reads the window's own drawn picture, which changes before the screen catches up.
    std::string PicturePixel(const wxPoint& p) const { return PixelHex(window->Picture().ConvertToImage(), p.x, p.y); }

    TempDir configDir;
    TestWindowServices parts;
    LauncherWindow* window = nullptr;
};

TEST_F(LauncherWindowGui, TakesItsIconOnceDrawn) {
    ASSERT_TRUE(Open());
    ASSERT_TRUE(PumpUntil([this] { return !window->GetIcons().IsEmpty(); }));
    EXPECT_EQ(window->GetIcons().GetIconByIndex(0).GetSize(), wxSize(64, 64));
}

TEST_F(LauncherWindowGui, ShowsCentredWithoutOverlayAndBarWholeUntilProgressArrives) {
    ASSERT_TRUE(Open());
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(window->GetClientSize(), wxSize(720, 480));
    EXPECT_EQ(window->GetName(), "Splash");
    EXPECT_EQ(window->GetTitle(), "Kelvane");
    // Centred on the 1280 by 1024 Xvfb screen: ((1280 - 720) / 2, (1024 - 480) / 2) = (280, 272).
    EXPECT_EQ(window->GetPosition(), wxPoint((1280 - 720) / 2, (1024 - 480) / 2));
    EXPECT_EQ(window->Overlay(), nullptr) << "Xvfb alone does not composite";
    EXPECT_EQ(LauncherWindow::DialogParent(), window);
    EXPECT_EQ(window->StatusText(), "Loading...");
    // A second create returns null while the first window exists.
    EXPECT_EQ(CreateLauncherWindow(parts.Make()), nullptr) << "only one window";

    const wxImage bar = LoadPngResourceImage("client_loading_app_progress_bar");
    // The bar's origin is (155, 405) in the window. The two probes sit 100 and 300 pixels into it,
    // 5 down.
    const wxPoint onBar(155 + 100, 405 + 5);
    const wxPoint farOnBar(155 + 300, 405 + 5);
    const std::string barColour = PixelHex(bar, 100, 5);
    const std::string farBarColour = PixelHex(bar, 300, 5);
    EXPECT_EQ(ScreenPixelBecomes(onBar, barColour), barColour);
    EXPECT_EQ(ScreenPixelBecomes(farOnBar, farBarColour), farBarColour) << "-1 over -1 draws the whole bar";

    // At 0 over 100 the bar is empty, so the picture pixel on the bar differs from the bar image.
    ReportAndDraw(0, 100);
    const std::string empty = PicturePixel(onBar);
    EXPECT_NE(empty, barColour);
    EXPECT_EQ(ScreenPixelBecomes(onBar, empty), empty);

    ReportAndDraw(50, 100);
    EXPECT_EQ(window->LastDrawn().barWidth, 206);
    EXPECT_EQ(ScreenPixelBecomes(onBar, barColour), barColour);
    EXPECT_EQ(ScreenPixelBecomes(farOnBar, PicturePixel(farOnBar)), empty.empty() ? "" : PicturePixel(farOnBar));
    // At 50 % the far probe lies in the empty part of the bar.
    EXPECT_NE(PicturePixel(farOnBar), farBarColour);

    // The edge inputs are zero over zero, more than 100 %, and values past 32 bits. Each is
    // checked against BarFillWidth for the same input, not against a fixed width.
    for (const auto& pair : {std::pair<int64_t, int64_t>{0, 0}, {150, 100}, {int64_t{5} << 32, int64_t{6} << 32}}) {
        ReportAndDraw(pair.first, pair.second);
        EXPECT_EQ(window->LastDrawn().barWidth, LauncherWindow::BarFillWidth(412, pair.first, pair.second));
    }
}

TEST_F(LauncherWindowGui, EachButtonStateReachesTheScreen) {
    ASSERT_TRUE(Open());
    const std::vector<wxImage> states = StateImages("client_loading_app_btn_close", 24);
    const wxPoint inImage = DistinctOpaquePoint(states);
    ASSERT_NE(inImage, wxPoint(-1, -1));
    // The close button's 24-pixel image sits at (684, 12) in the window.
    const wxPoint p = wxPoint(684, 12) + inImage;
    const wxPoint away(300, 200);

    EXPECT_EQ(ScreenPixelBecomes(p, PixelHex(states[0], inImage.x, inImage.y)),
              PixelHex(states[0], inImage.x, inImage.y));
    Send(wxEVT_MOTION, p);
    EXPECT_EQ(ScreenPixelBecomes(p, PixelHex(states[1], inImage.x, inImage.y)),
              PixelHex(states[1], inImage.x, inImage.y));
    Send(wxEVT_LEFT_DOWN, p);
    EXPECT_EQ(ScreenPixelBecomes(p, PixelHex(states[2], inImage.x, inImage.y)),
              PixelHex(states[2], inImage.x, inImage.y));
    // The pointer leaves before release, so the press ends without a quit request.
    Send(wxEVT_MOTION, away);
    Send(wxEVT_LEFT_UP, away);
    EXPECT_EQ(ScreenPixelBecomes(p, PixelHex(states[0], inImage.x, inImage.y)),
              PixelHex(states[0], inImage.x, inImage.y));
    EXPECT_EQ(parts.quitRequests, 0) << "released elsewhere";

    Send(wxEVT_MOTION, p);
    Send(wxEVT_LEFT_DOWN, p);
    Send(wxEVT_LEFT_UP, p);
    EXPECT_EQ(parts.quitRequests, 1);

    parts.launch.stopPending = true;
    Send(wxEVT_LEFT_DOWN, p);
    // With a stop pending, the press on Close starts a window drag instead.
    EXPECT_TRUE(window->Dragging()) << "Close ignores the press while a stop is pending";
    Send(wxEVT_LEFT_UP, p);
    EXPECT_EQ(parts.quitRequests, 1);

    // The middle of the 32-pixel settings button drawn at (17, 431).
    const wxPoint settings(17 + 16, 431 + 16);
    Send(wxEVT_LEFT_DOWN, settings);
    Send(wxEVT_LEFT_UP, settings);
    EXPECT_EQ(parts.optionsRequests, 1) << "Settings works while a stop is pending";
}

TEST_F(LauncherWindowGui, SteamHidesTheSettingsButton) {
    // With steam set, the settings button is not drawn, so its spot matches none of the three
    // state images.
    parts.steam = true;
    ASSERT_TRUE(Open());
    const std::vector<wxImage> states = StateImages("client_loading_app_btn_options", 32);
    const wxPoint inImage = DistinctOpaquePoint(states);
    ASSERT_NE(inImage, wxPoint(-1, -1));
    const wxPoint p = wxPoint(17, 431) + inImage;
    for (const wxImage& state : states)
        EXPECT_NE(PicturePixel(p), PixelHex(state, inImage.x, inImage.y));
    Send(wxEVT_LEFT_DOWN, p);
    EXPECT_TRUE(window->Dragging()) << "its area drags the window";
    Send(wxEVT_LEFT_UP, p);
    EXPECT_EQ(parts.optionsRequests, 0);
}

TEST_F(LauncherWindowGui, DragMovesAndEscapePutsBack) {
    ASSERT_TRUE(Open());
    const wxPoint start = window->GetPosition();
    // The press at (300, 100) starts a drag and takes the mouse capture. The motion to (330, 80)
    // moves the window by the same (30, -20).
    Send(wxEVT_LEFT_DOWN, wxPoint(300, 100));
    EXPECT_TRUE(window->HasCapture());
    Send(wxEVT_MOTION, wxPoint(330, 80));
    EXPECT_EQ(window->GetPosition(), start + wxPoint(30, -20));
    // Keys other than Escape leave the dragged window where it is.
    PressKey('Q');
    EXPECT_EQ(window->GetPosition(), start + wxPoint(30, -20));
    // Escape puts the window back at its starting position, releases the capture and ends the
    // drag.
    PressKey(WXK_ESCAPE);
    EXPECT_EQ(window->GetPosition(), start);
    EXPECT_FALSE(window->HasCapture());
    EXPECT_FALSE(window->Dragging());
}

// The same with the player's own mouse and key, as the X server delivers them
// (xdotool goes through XTest): a real drag, then a real Escape.
TEST_F(LauncherWindowGui, EscapeFromTheXServerPutsADraggedWindowBack) {
    ASSERT_TRUE(Open());
    const wxPoint start = window->GetPosition();
    const wxPoint grip = start + wxPoint(300, 100);
    // Each step is waited for, as a player's hand would be slower than the event loop.
    const auto xdotool = [](const std::string& arguments) {
        // xdotool runs on another thread so the event loop keeps pumping while it works. The 100
        // ms of extra pumping lets the delivered events reach the window.
        auto run = std::async(std::launch::async,
                              [arguments] { return std::system(("xdotool " + arguments).c_str()); });
        PumpUntil([&] { return run.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        PumpUntil([] { return false; }, std::chrono::milliseconds(100));
        return run.get();
    };
    // Zero is xdotool's exit status through std::system.
    ASSERT_EQ(xdotool("mousemove " + std::to_string(grip.x) + " " + std::to_string(grip.y) + " mousedown 1"), 0);
    EXPECT_TRUE(window->Dragging());
    ASSERT_EQ(xdotool("mousemove " + std::to_string(grip.x + 40) + " " + std::to_string(grip.y + 25)), 0);
    EXPECT_TRUE(PumpUntil([&] { return window->Dragging() && window->GetPosition() != start; }))
        << "the real drag did not move the window";
    // Held as a player's finger holds it, then let go.
    EXPECT_EQ(xdotool("keydown Escape"), 0);
    EXPECT_TRUE(PumpUntil([&] { return window->GetPosition() == start; }))
        << "Escape did not put it back: " << window->GetPosition().x << "," << window->GetPosition().y;
    EXPECT_EQ(xdotool("keyup Escape"), 0);
    EXPECT_EQ(xdotool("mouseup 1"), 0);
    EXPECT_FALSE(window->Dragging());
    // Releases any capture the drag left behind, so it does not outlast the test.
    if (window->HasCapture())
        window->ReleaseMouse();
}

TEST_F(LauncherWindowGui, StatusByKeyAndTextRendersOnlyOnChange) {
    ASSERT_TRUE(Open());
    // Later checks are relative to this count, not to a fixed number.
    const unsigned long renders = window->LastDrawn().renderCount;
    LauncherWindow::SetStatusKey("zel_downloading");
    EXPECT_EQ(window->StatusText(), "Loading...") << "a missing key changes nothing";
    // The text holds non-ASCII UTF-8, an & and a newline. StatusText is compared after FromUTF8,
    // so the bytes must survive unchanged.
    parts.config.SetMessage("zel_downloading", "Downloading \xC3\xA9l\xC3\xA9ments & files\nline two");
    LauncherWindow::SetStatusKey("zel_downloading");
    EXPECT_EQ(window->StatusText(), wxString::FromUTF8("Downloading \xC3\xA9l\xC3\xA9ments & files\nline two"));
    EXPECT_EQ(window->LastDrawn().renderCount, renders + 1);
    LauncherWindow::SetStatusText("Downloading \xC3\xA9l\xC3\xA9ments & files\nline two");
    // Setting the same text, and the -1 over -1 progress the window opened with, changes nothing.
    LauncherWindow::ReportProgress(-1, -1);
    EXPECT_EQ(window->LastDrawn().renderCount, renders + 1) << "same values render nothing";
}

// A flood of progress on the UI thread itself (as the client link delivers it)
// is drawn once per turn of the event loop, and a step smaller than a pixel of
// the bar draws nothing; the last value is what the window shows.
TEST_F(LauncherWindowGui, ProgressFloodOnTheUiThreadDrawsOncePerTurn) {
    ASSERT_TRUE(Open());
    // The bar is settled at 0 first, so the flood's render count starts from a drawn state.
    ReportAndDraw(0, 100000);
    const unsigned long renders = window->LastDrawn().renderCount;
    // 100000 reports alternate between 10 % and 90 %, then 50 % is reported last.
    for (int k = 0; k < 100000; ++k)
        LauncherWindow::ReportProgress(k % 2 == 0 ? 10000 : 90000, 100000);
    LauncherWindow::ReportProgress(50000, 100000);
    EXPECT_EQ(window->LastDrawn().renderCount, renders) << "nothing drawn inside the flood";
    ASSERT_TRUE(RunPostedCalls(parts.ui));
    EXPECT_EQ(window->LastDrawn().renderCount, renders + 1);
    // 50000 / 100000 of 412 pixels is 206.
    EXPECT_EQ(window->LastDrawn().barWidth, 206);
    // 50001 / 100000 of 412 is about 206.004, still 206 pixels, so nothing renders. The new
    // numerator is still recorded.
    ReportAndDraw(50001, 100000);  // the same pixels
    EXPECT_EQ(window->LastDrawn().renderCount, renders + 1);
    EXPECT_EQ(window->LastDrawn().numerator, 50001);
}

TEST_F(LauncherWindowGui, PositionIsSavedAndRestored) {
    ASSERT_TRUE(Open());
    // Destroying the window saves this position under Persistent_Options/LauncherSplash/Splash.
    window->Move(100, 120);
    DestroyWindow();
    wxConfigBase* config = wxConfigBase::Get();
    // The default of -5 makes a missing entry fail the check.
    EXPECT_EQ(config->ReadLong("Persistent_Options/LauncherSplash/Splash/x", -5), 100);
    EXPECT_EQ(config->ReadLong("Persistent_Options/LauncherSplash/Splash/y", -5), 120);
    ASSERT_TRUE(Open());
    EXPECT_EQ(window->GetPosition(), wxPoint(100, 120));
    DestroyWindow();

    // With only x left saved, the window opens centred at (280, 272), as computed in the first
    // test.
    config->DeleteEntry("Persistent_Options/LauncherSplash/Splash/y");
    ASSERT_TRUE(Open());
    EXPECT_EQ(window->GetPosition(), wxPoint(280, 272)) << "x without y centres";
    DestroyWindow();

    // (5000, 5000) lies off the 1280 by 1024 display, so the window is placed neither there nor at
    // the centre.
    config->Write("Persistent_Options/LauncherSplash/Splash/x", 5000);
    config->Write("Persistent_Options/LauncherSplash/Splash/y", 5000);
    ASSERT_TRUE(Open());
    EXPECT_NE(window->GetPosition(), wxPoint(5000, 5000)) << "a point on no display is not used";
    EXPECT_NE(window->GetPosition(), wxPoint(280, 272)) << "nor is the window centred";
}

TEST_F(LauncherWindowGui, ManyThreadsLeaveTheLastValueDrawn) {
    ASSERT_TRUE(Open());
    constexpr int kThreads = 4;
    constexpr int kSteps = 2500;
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &finished] {
            for (int k = 0; k < kSteps; ++k) {
                LauncherWindow::SetStatusText("thread " + std::to_string(t) + " step " + std::to_string(k));
                LauncherWindow::ReportProgress(k, kSteps);
            }
            ++finished;
        });
    }
    // The UI thread keeps pumping while the workers run, so their posted updates are handled. The
    // threads are joined only after all of them report finished.
    EXPECT_TRUE(PumpUntil([&] { return finished == kThreads; }));
    for (std::thread& thread : threads)
        thread.join();
    // Which thread finishes last is not fixed. So the test waits until the drawn status matches
    // the current one and the numerator is the last step, kSteps - 1 = 2499.
    ASSERT_TRUE(PumpUntil([&] {
        const LauncherWindow::Drawn drawn = window->LastDrawn();
        return drawn.status == window->StatusText() && drawn.numerator == kSteps - 1;
    }));
    const LauncherWindow::Drawn drawn = window->LastDrawn();
    EXPECT_TRUE(drawn.status.EndsWith(" step 2499")) << drawn.status;
    EXPECT_EQ(drawn.denominator, kSteps);
    // 4 threads times 2500 steps make 10000 updates of each kind. Drawing fewer than 20000 times
    // shows that updates were merged.
    EXPECT_LT(drawn.renderCount, 2u * kThreads * kSteps) << "updates from other threads are merged";
}

TEST_F(LauncherWindowGui, HiddenItHoldsNoPictureAndShownDrawsTheSameAgain) {
    ASSERT_TRUE(Open());
    LauncherWindow::SetStatusText("Checking the game files");
    ReportAndDraw(3, 4);
    const wxImage before = window->Picture().ConvertToImage();
    ASSERT_TRUE(before.IsOk());
    LauncherWindow::ShowFromAnyThread(false);
    EXPECT_FALSE(window->IsShown());
    // While hidden, the window keeps no picture. The progress reported in the meantime ends back
    // at 3 over 4 before it is shown again.
    EXPECT_FALSE(window->Picture().IsOk()) << "nothing drawn is kept while hidden";
    ReportAndDraw(1, 4);
    ReportAndDraw(3, 4);
    LauncherWindow::ShowFromAnyThread(true);
    ASSERT_TRUE(window->IsShown());
    const wxImage after = window->Picture().ConvertToImage();
    ASSERT_TRUE(after.IsOk());
    ASSERT_EQ(after.GetSize(), before.GetSize());
    // Only RGB is compared: width * height * 3 bytes, starting from each image's data.
    EXPECT_TRUE(
        std::equal(before.GetData(), before.GetData() + before.GetWidth() * before.GetHeight() * 3, after.GetData()))
        << "the same picture, the version text where it was";
}

TEST_F(LauncherWindowGui, HideAndShowFromAnotherThread) {
    ASSERT_TRUE(Open());
    // Each hide or show from a worker thread takes effect on the UI thread while events are
    // pumped.
    std::thread([] { LauncherWindow::ShowFromAnyThread(false); }).join();
    EXPECT_TRUE(PumpUntil([&] { return !window->IsShown(); }));
    std::thread([] { LauncherWindow::ShowFromAnyThread(true); }).join();
    EXPECT_TRUE(PumpUntil([&] { return window->IsShown(); }));
    window->Destroy();
    // These calls arrive after Destroy. The test requires only that the window still goes away and
    // Get turns null.
    std::thread([] {
        LauncherWindow::ShowFromAnyThread(true);
        LauncherWindow::SetStatusText("late");
    }).join();
    EXPECT_TRUE(PumpUntil([] { return LauncherWindow::Get() == nullptr; }));
    window = nullptr;
}

// Bracketed runs with a quoted address are links, and the backslash breaks the line. That gives
// six runs: text, link, text, link, "." ending the line, and the last line.
const char* kTerms = "By playing you accept the [\"https://kelvane.invalid/terms\"Terms of Service] and the "
                     "[\"ftp://kelvane.invalid/privacy\"Privacy Policy].\\\xC2\xA9 2026 Corvell. All rights reserved.";

TEST_F(LauncherWindowGui, TermsTextWaitsForTheConfigurationThenDrawsLinks) {
    parts.config.SetMessage("tandc", kTerms);
    ASSERT_TRUE(Open());
    // The terms are laid out only once the launch state reaches PollConfigRequest, set just below.
    EXPECT_TRUE(window->TermsRuns().empty()) << "not before state 4";
    parts.launch.launchState = LaunchState::PollConfigRequest;
    ReportAndDraw(1, 2);
    const std::vector<TextItem> runs = window->TermsRuns();
    ASSERT_EQ(runs.size(), 6u);
    const TextItem& privacy = runs[3];
    EXPECT_EQ(privacy.link, "ftp://kelvane.invalid/privacy");
    EXPECT_TRUE(runs[4].lineBreak);
    EXPECT_LE(runs[5].rect.GetBottom(), 418 + 42 + 13) << "bottom-aligned in the box";
    // The link is drawn in the link colour.
    const wxImage picture = window->Picture().ConvertToImage();
    bool yellow = false;
    // A pixel counts as the link colour when its green is above 100 and its blue is less than half
    // the green.
    for (int y = privacy.rect.y; y < privacy.rect.GetBottom() && !yellow; ++y)
        for (int x = privacy.rect.x; x < privacy.rect.GetRight() && !yellow; ++x)
            yellow = picture.GetGreen(x, y) > 100 && picture.GetBlue(x, y) * 2 < picture.GetGreen(x, y);
    EXPECT_TRUE(yellow);
    // A press on a link that is not http or https opens nothing and starts no drag.
    Send(wxEVT_LEFT_DOWN, privacy.rect.GetPosition() + wxPoint(2, 2));
    EXPECT_FALSE(window->Dragging());
    EXPECT_FALSE(window->HasCapture());
}

// The columns from the first to the last pixel of rows that differ between
// two pictures; an empty range (first > last) when none does.
std::pair<int, int> InkColumns(const wxImage& before, const wxImage& after, int top, int bottom) {
    // The range starts as (width, -1), which stays empty when no pixel differs.
    std::pair<int, int> ink{after.GetWidth(), -1};
    for (int y = top; y <= bottom; ++y)
        for (int x = 0; x < after.GetWidth(); ++x)
            if (PixelHex(before, x, y) != PixelHex(after, x, y))
                ink = {std::min(ink.first, x), std::max(ink.second, x)};
    return ink;
}

// An "&" is drawn as written, once, in the status line and in the terms text:
// the ink of each text lies within the width the text measures in the
// window's font, where a doubled "&" would reach past it.
TEST_F(LauncherWindowGui, AnAmpersandIsDrawnOnce) {
    parts.config.SetMessage("tandc", "Privacy Policy & rules.");
    ASSERT_TRUE(Open());
    const SkinTextBox message = window->Skin().message;
    // The picture with an empty status is the baseline. The status text's ink is whatever differs
    // from it.
    LauncherWindow::SetStatusText("");
    const wxImage empty = window->Picture().ConvertToImage();
    const wxString status = "Terms & rules";
    LauncherWindow::SetStatusText(status.utf8_string());
    const int statusWidth = window->GetTextExtent(status).GetWidth();
    const std::pair<int, int> statusInk = InkColumns(empty, window->Picture().ConvertToImage(), message.y,
                                                     message.y + message.height - 1);
    // The status is centred in the message box: the box's x plus half of (box width - text width).
    const int statusLeft = message.x + (message.width - statusWidth) / 2;
    EXPECT_GE(statusInk.first, statusLeft - 1);
    EXPECT_LE(statusInk.second, statusLeft + statusWidth) << "the status line is wider than its text";
    // If the & were not drawn, the ink would fall about one & width short of the measured text.
    // The span must be wider than that.
    EXPECT_GT(statusInk.second - statusInk.first, statusWidth - window->GetTextExtent("&").GetWidth());

    const wxImage withoutTerms = window->Picture().ConvertToImage();
    parts.launch.launchState = LaunchState::PollConfigRequest;
    ReportAndDraw(1, 2);
    const std::vector<TextItem> runs = window->TermsRuns();
    ASSERT_EQ(runs.size(), 1u);
    const wxRect run = runs[0].rect;
    // The single run is exactly as wide as the text measured in the window's font.
    EXPECT_EQ(run.width, window->GetTextExtent("Privacy Policy & rules.").GetWidth());
    const std::pair<int, int> termsInk = InkColumns(withoutTerms, window->Picture().ConvertToImage(), run.y,
                                                    run.GetBottom());
    EXPECT_GE(termsInk.first, run.x - 1);
    EXPECT_LE(termsInk.second, run.GetRight() + 1) << "the terms text is wider than its run";
    EXPECT_GT(termsInk.second - termsInk.first, run.width - window->GetTextExtent("&").GetWidth());
}

TEST_F(LauncherWindowGui, WritesAScreenshot) {
    parts.config.SetMessage("tandc", kTerms);
    parts.launch.launchState = LaunchState::ClientFilesProgress;
    // The skin font is registered before the window opens, so the screenshot uses it.
    ASSERT_TRUE(SkinFontFile::Register("CorvellFont"));
    ASSERT_TRUE(Open());
    LauncherWindow::SetStatusText("Downloading game files (57%)");
    ReportAndDraw(57000, 100000);
    // (30, 445) lies within the settings button's 32-pixel square at (17, 431), so the shot shows
    // that button under the pointer.
    Send(wxEVT_MOTION, wxPoint(30, 445));
    // Past the 57 % mark the bar is empty: once the screen shows that, it shows it all.
    const wxPoint probe(155 + 300, 405 + 5);
    ScreenPixelBecomes(probe, PicturePixel(probe));
    EXPECT_NE(PicturePixel(probe), PixelHex(LoadPngResourceImage("client_loading_app_progress_bar"), 300, 5));
    const wxImage screen = CaptureScreen();
    ASSERT_TRUE(screen.IsOk());
    const wxRect rect(window->GetPosition(), window->GetClientSize());
    const wxImage shot = screen.GetSubImage(rect);
    // KV_BUILD_DIR comes from the build. The screenshot goes to a screenshots folder under it,
    // created if missing.
    const std::filesystem::path folder = std::filesystem::path(KV_BUILD_DIR) / "screenshots";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(shot.SaveFile((folder / "loading-window.png").string(), wxBITMAP_TYPE_PNG));
}

}  // namespace

}  // namespace kv
