// Where the launcher's dialogs open and what they are parented to, on a real X server
// (no window manager: a window sits exactly where it is put).
#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/fileconf.h>

#include "UiTestSupport.h"
#include "launcher/ui/DialogPlacement.h"
#include "support/TempDir.h"
#include "support/fakes/FakeClientLink.h"

namespace kv {

// These tests open real windows and read their positions back from the X server, so this file
// answers true.
bool UiTestNeedsDisplay() {
    return true;
}

namespace {

// Halving this size gives the offsets (100, 50) that both expected top-left corners below
// subtract.
const wxSize kDialogSize(200, 100);

TEST(DialogPlacementGui, CentredOnTheAnchorOnlyWhileTheClientWindowIsUp) {
    // The screen-centred expectation is computed from display 0's real geometry rather than a
    // fixed size.
    const wxRect screen = wxDisplay(0u).GetGeometry();
    // Centred on an anchor at (400, 300), the 200 by 100 dialog's corner is (400 - 100, 300 - 50)
    // = (300, 250).
    const wxPoint onAnchor(400 - kDialogSize.GetWidth() / 2, 300 - kDialogSize.GetHeight() / 2);
    // For example, a 1280 by 1024 display at the origin gives ((1280 - 200) / 2, (1024 - 100) / 2)
    // = (540, 462).
    const wxPoint onScreen(screen.x + (screen.width - kDialogSize.GetWidth()) / 2,
                           screen.y + (screen.height - kDialogSize.GetHeight()) / 2);
    // Each row gives an anchor, whether the client window is up, and the expected corner. The last
    // three rows show that a zero in either coordinate counts as no anchor at all.
    const struct {
        const char* what;
        int x, y;
        bool clientWindowUp;
        wxPoint expected;
    } cases[] = {
        {"anchor and client window", 400, 300, true, onAnchor},
        {"no client window", 400, 300, false, onScreen},
        {"no anchor yet", 0, 0, true, onScreen},
        {"a zero x is no anchor", 0, 300, true, onScreen},
        {"a zero y is no anchor", 400, 0, true, onScreen},
    };
    for (const auto& c : cases) {
        // A fresh link and placement per row, so no anchor or client-window state carries over
        // from the previous row.
        FakeClientLink link;
        link.facts.clientWindowUp = c.clientWindowUp;
        DialogPlacement placement(link);
        placement.SetAnchor(c.x, c.y);
        // The dialog starts at (1, 1), which matches neither expected corner, so a Place that left
        // it alone fails every row. It is borderless, so its position is exactly what was set.
        wxDialog dialog(nullptr, wxID_ANY, "placed", wxPoint(1, 1), kDialogSize, wxBORDER_NONE);
        placement.Place(dialog);
        EXPECT_EQ(dialog.GetPosition(), c.expected) << c.what;
    }
}

TEST(DialogPlacementGui, ParentIsTheLoadingWindowWhileThereIsOne) {
    TempDir configDir;
    // Every configuration read or write goes to a file in the temporary directory. Set returns the
    // previously installed object, which is deleted here.
    delete wxConfigBase::Set(new wxFileConfig(wxEmptyString, wxEmptyString, configDir / "config.ini", wxEmptyString,
                                              wxCONFIG_USE_LOCAL_FILE));
    FakeClientLink link;
    DialogPlacement placement(link);
    // Before any loading window exists there is nothing to parent a dialog to.
    EXPECT_EQ(placement.Parent(), nullptr);
    TestWindowServices parts;
    LauncherWindow* window = CreateLauncherWindow(parts.Make());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(placement.Parent(), window) << "no compositor here, so no overlay";
    window->Destroy();
    // Destroy takes effect only once events are pumped, so the test waits until Get reports no
    // window before checking that the parent is null again.
    ASSERT_TRUE(PumpUntil([] { return LauncherWindow::Get() == nullptr; }));
    EXPECT_EQ(placement.Parent(), nullptr);
    // The configuration is removed and deleted while configDir still exists, before the TempDir
    // goes out of scope.
    delete wxConfigBase::Set(nullptr);
}

}  // namespace

// While the client's window is up the loading window is hidden: a box meant
// for it opens centred on the screen, as the dialogs do, not in the screen's
// corner, and the loading window stays hidden.
TEST(DialogPlacementGui, ABoxForTheHiddenLoadingWindowOpensCentredOnTheScreen) {
    TempDir configDir;
    delete wxConfigBase::Set(new wxFileConfig(wxEmptyString, wxEmptyString, configDir / "config.ini", wxEmptyString,
                                              wxCONFIG_USE_LOCAL_FILE));
    FakeClientLink link;
    DialogPlacement placement(link);
    TestWindowServices parts;
    LauncherWindow* window = CreateLauncherWindow(parts.Make());
    ASSERT_NE(window, nullptr);
    // The window is hidden only after it has actually reached the screen, so the hide acts on a
    // mapped window.
    ASSERT_TRUE(PumpUntil([window] { return window->IsShownOnScreen(); }));
    LauncherWindow::ShowFromAnyThread(false);
    ASSERT_TRUE(PumpUntil([window] { return !window->IsShown(); }));

    wxRect box;
    bool windowShown = true;
    // The callback runs while the box is still open, so the loading window's visibility is read at
    // the moment the box could have brought it back.
    ASSERT_TRUE(WithErrorBoxOpen(placement.Parent(), [&](const wxRect& frame) {
        box = frame;
        windowShown = FrameOnScreen(*window).has_value();
    }));
    const wxRect screen = wxDisplay(0u).GetGeometry();
    // A one-pixel tolerance allows for halving odd widths and heights in integer arithmetic.
    EXPECT_NEAR(box.x + box.width / 2, screen.x + screen.width / 2, 1) << box.x << "," << box.y;
    EXPECT_NEAR(box.y + box.height / 2, screen.y + screen.height / 2, 1) << box.x << "," << box.y;
    EXPECT_FALSE(windowShown) << "the box showed the hidden window";
    // Destroy is deferred; the pump below waits for it before the configuration is torn down.
    window->Destroy();
    ASSERT_TRUE(PumpUntil([] { return LauncherWindow::Get() == nullptr; }));
    delete wxConfigBase::Set(nullptr);
}

}  // namespace kv
