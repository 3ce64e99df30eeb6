#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/html/htmlcell.h>
#include <wx/image.h>

#include "launcher/config/ConfigDocument.h"
#include "launcher/ui/LauncherWindow.h"
#include "launcher/ui/WxUiThread.h"
#include "support/fakes/FakeLaunchView.h"

namespace kv {

// Defined (returning true) by the test programs that need the X display; the others
// get the UI library's base only.
bool UiTestNeedsDisplay();

// How long a UI test waits for what it expects at most: a cap for a busy
// machine (screen captures are whole programs), reached only when it fails.
inline constexpr std::chrono::seconds kUiPatience{60};

// Runs the UI library's events until done() holds or the time is up; false on time-out.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = kUiPatience);

// Posts a last call to ui and runs events until it has run: every call posted before
// it has then been run or dropped. False on time-out.
bool RunPostedCalls(UiThread& ui);

// A real left click in the middle of the window, through the X server's test extension.
void ClickCentre(wxWindow* window);

// Where a shown top-level window lies on the X screen, its window manager's
// frame included; none while it is not on the screen.
std::optional<wxRect> FrameOnScreen(const wxWindow& window);

// Shows a modal error box over parent as the launcher shows its boxes (none,
// or a hidden one: the UI library's choice), runs whileOpen inside the box's
// own loop once the box is on the screen, handing it the box's frame, then
// answers the box with OK. False when the box never came on the screen.
bool WithErrorBoxOpen(wxWindow* parent, const std::function<void(const wxRect& box)>& whileOpen);

// Where a window opened while an error box was open lay: the box, the window
// as it was shown, and the window on the screen once it was there.
struct OpenedOverABox {
    wxRect box;
    std::optional<wxRect> asShown;
    std::optional<wxRect> onScreen;
};
// Opens a window inside an open error box's loop (WithErrorBoxOpen, no
// parent) with open, which gives the window (null for none), and tells where
// both lay; the box is answered before it returns.
OpenedOverABox OpenWhileABoxIsOpen(const std::function<wxWindow*(const wxRect& box)>& open);
// Success when the two rectangles do not overlap; else both, in the message.
::testing::AssertionResult Apart(const wxRect& box, const std::optional<wxRect>& window);

// The whole X screen as an image (through ImageMagick's import); invalid on failure.
wxImage CaptureScreen();

// Reads a pixel as "rrggbb".
std::string PixelHex(const wxImage& image, int x, int y);

// The first cell of a laid-out HTML page that carries a link, or null.
inline const wxHtmlCell* FindLinkCell(const wxHtmlCell* cell) {
    for (; cell; cell = cell->GetNext()) {
        if (cell->GetLink())
            return cell;
        if (const wxHtmlCell* inner = FindLinkCell(cell->GetFirstChild()))
            return inner;
    }
    return nullptr;
}

// The real configuration, holding the messages a test gives it in UTF-8; each change
// parses the whole document again, written as the server sends it (Windows-1252,
// line breaks as "\n").
class TestConfiguration {
public:
    void SetMessage(const std::string& key, const std::string& text);

    ConfigDocument store;

private:
    std::map<std::string, std::string> messages;
};

// What a loading window under test is made with: the real UI thread and
// configuration, a launch the test drives, and counts of the two buttons' presses.
struct TestWindowServices {
    LauncherWindow::Services Make();

    WxUiThread ui;
    TestConfiguration config;
    FakeLaunchView launch;
    std::atomic<int> quitRequests{0};
    std::atomic<int> optionsRequests{0};
    std::function<std::vector<DriverWarningRun>()> driverAgeWarning;
    bool steam = false;
};

}  // namespace kv
