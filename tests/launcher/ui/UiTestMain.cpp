// main() of every test program of this folder: GoogleTest with the UI library set up,
// and the UI library's assertions turned into test failures.

#include <cstdio>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/msgdlg.h>
#include <wx/strconv.h>
#include <wx/uiaction.h>

#include "UiTestSupport.h"
#include "launcher/ui/AssertionLog.h"
#include "launcher/ui/ModalDialogs.h"
#include "libs/platform/ToolkitDialog.h"
#include "libs/platform/ToolkitWindowFrame.h"
#include "support/TempDir.h"

// Under LeakSanitizer: GTK's font, desktop-bus and type-system caches live until the
// process ends by design; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer reads this list of library names at start-up; each line hides leak reports
    // whose allocation came from that library.
    return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\n"
           "leak:libgtk-3.so\nleak:libgdk-3.so\nleak:libpango\nleak:libcairo.so\nleak:libgio-2.0.so\n";
}

namespace kv {

// A weak default, so a test program that defines no version of its own gets false and runs on the
// UI library's base only; a program that defines one replaces this.
__attribute__((weak)) bool UiTestNeedsDisplay() {
    return false;
}

namespace {

// OnInit opens no window and always succeeds; each test makes the windows it needs.
class UiTestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// Used as the assertion sink, so a UI library assertion fails only the test that is running and
// does not stop the program.
void FailOnAssertion(const std::string& text) {
    ADD_FAILURE() << text;
}

// GTK writes files of its own (recently used files, bookmarks) whenever it
// likes, into the folders GLib read once, on first use: into a test's folder
// after the test removed it, or into the player's home. The program gets a
// home of its own before the toolkit starts, and every test folder is made
// inside it, so whatever GTK writes goes when this folder goes, after the
// toolkit has ended.
class ToolkitHome {
public:
    // Runs before wxEntryStart in RunWithDisplay, so GLib reads these folders on its first use and
    // every later write lands under this program's own folder.
    ToolkitHome() {
        setenv("HOME", folder.Path().c_str(), 1);
        setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
        setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1);
        setenv("TMPDIR", folder.Path().c_str(), 1);
    }

private:
    // Removed when the ToolkitHome goes, which in RunWithDisplay is after wxEntryCleanup, so
    // nothing the toolkit writes at its end outlives the run.
    TempDir folder;
};

// Order matters: the home before the toolkit, the app instance before wxEntryStart, the sink once
// the library is up, and all tests inside one active loop, so PumpUntil finds a loop to dispatch.
int RunWithDisplay(int argc, char** argv) {
    ToolkitHome home;
    wxApp::SetInstance(new UiTestApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "cannot open the X display (run under scripts/run-under-xvfb)\n");
        return 1;
    }
    AssertionLog::Install(FailOnAssertion);
    wxTheApp->CallOnInit();
    int rc = 0;
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        // The loop stays active for every test; the inner block ends it before OnExit and cleanup.
        rc = RUN_ALL_TESTS();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}

}  // namespace

// Checks done() before the clock, so a condition that already holds returns true even with a zero
// timeout; each turn runs pending events, the active loop's queue and idle handlers, then sleeps 1
// ms.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        if (wxTheApp) {
            wxTheApp->ProcessPendingEvents();
            if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
                while (loop->Pending())
                    loop->Dispatch();
            }
            wxTheApp->ProcessIdle();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Works because posted calls run in order: once this last one has set done, every earlier one has
// had its turn.
bool RunPostedCalls(UiThread& ui) {
    bool done = false;
    ui.Post([&done] { done = true; });
    return PumpUntil([&done] { return done; });
}

void ClickCentre(wxWindow* window) {
    wxUIActionSimulator sim;
    const wxRect rect = window->GetScreenRect();
    sim.MouseMove(rect.GetLeft() + rect.GetWidth() / 2, rect.GetTop() + rect.GetHeight() / 2);
    // Yields between the move and the click so the pointer is over the window before the button
    // goes down.
    wxTheApp->Yield(true);
    sim.MouseClick();
}

std::optional<wxRect> FrameOnScreen(const wxWindow& window) {
    const std::optional<ScreenRectangle> frame = ToolkitWindowFrame(window.GetHandle());
    if (!frame)
        return std::nullopt;
    return wxRect(frame->x, frame->y, frame->width, frame->height);
}

// CallAfter queues the work to run inside ShowModal's own loop; it always answers the box, even on
// time-out, so ShowModal returns and the function can report seen.
bool WithErrorBoxOpen(wxWindow* parent, const std::function<void(const wxRect& box)>& whileOpen) {
    ModalDialogs::Instance();  // the launcher has it from its start
    wxMessageDialog box(parent, "Cannot move a.dat.\n\nAccess is denied.", "Error", wxOK | wxICON_ERROR | wxCENTRE);
    bool seen = false;
    wxTheApp->CallAfter([&] {
        std::optional<wxRect> frame;
        seen = PumpUntil([&] { return (frame = FrameOnScreen(box)).has_value(); });
        if (seen)
            whileOpen(*frame);
        AnswerToolkitDialog(box.GetHandle());
    });
    box.ShowModal();
    return seen;
}

OpenedOverABox OpenWhileABoxIsOpen(const std::function<wxWindow*(const wxRect& box)>& open) {
    OpenedOverABox seen;
    // With no window given, or an open that returns null, only the box's frame is recorded.
    const bool boxSeen = WithErrorBoxOpen(nullptr, [&](const wxRect& box) {
        seen.box = box;
        wxWindow* window = open(box);
        if (window == nullptr)
            return;
        if (window->IsShown())
            seen.asShown = window->GetScreenRect();
        // asShown is where the UI library put the window; onScreen waits for the frame the window
        // manager gives it, which can differ.
        PumpUntil([&] { return (seen.onScreen = FrameOnScreen(*window)).has_value(); });
    });
    EXPECT_TRUE(boxSeen) << "the box never came on the screen";
    return seen;
}

::testing::AssertionResult Apart(const wxRect& box, const std::optional<wxRect>& window) {
    // Formats a rectangle as "x,y wxh", for example "10,20 300x200".
    auto text = [](const wxRect& r) {
        return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
               std::to_string(r.height);
    };
    if (!window)
        return ::testing::AssertionFailure() << "the window was not seen";
    if (box.Intersects(*window))
        return ::testing::AssertionFailure() << "box " << text(box) << " under window " << text(*window);
    return ::testing::AssertionSuccess();
}

wxImage CaptureScreen() {
    TempDir dir;
    const std::string path = dir / "screen.png";
    // The path is quoted for the shell; any non-zero exit from import, such as no X server, yields
    // an invalid image.
    const std::string command = "import -window root '" + path + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return wxImage();
    // The PNG handler is added only once, on the first capture.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage image;
    image.LoadFile(path, wxBITMAP_TYPE_PNG);
    return image;
}

// Any pixel outside the image, or any pixel of an invalid image, reads "outside" instead of
// reaching past the data.
std::string PixelHex(const wxImage& image, int x, int y) {
    if (!image.IsOk() || x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight())
        return "outside";
    // Six hex digits and the terminating zero fit in eight bytes.
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    return text;
}

// Rebuilds the whole document from the map, in key order, so a second call with the same key
// replaces its line instead of adding one.
void TestConfiguration::SetMessage(const std::string& key, const std::string& text) {
    messages[key] = text;
    std::string document;
    for (const auto& [name, value] : messages) {
        wxString line = wxString::FromUTF8(value);
        // A real line break would end the config line, so it is written as the two characters
        // backslash and n.
        line.Replace("\n", "\\n");
        const wxScopedCharBuffer bytes = line.mb_str(wxCSConv(wxFONTENCODING_CP1252));
        document += "msg=" + name + "=" + std::string(bytes.data(), bytes.length()) + "\n";
    }
    store.Parse(document);
}

// The two lambdas capture this, so the returned services must not outlive this object.
LauncherWindow::Services TestWindowServices::Make() {
    return {ui,
            config.store.View(),
            launch,
            "Loading...",
            [this] { ++quitRequests; },
            [this] { ++optionsRequests; },
            driverAgeWarning,
            steam};
}

}  // namespace kv

using namespace kv;

int main(int argc, char** argv) {
    // Runs first so GoogleTest removes its own flags from argc and argv before the UI library sees
    // them.
    testing::InitGoogleTest(&argc, argv);
    if (UiTestNeedsDisplay())
        return RunWithDisplay(argc, argv);
    wxInitializer base;
    if (!base.IsOk())
        return 1;
    AssertionLog::Install(FailOnAssertion);
    return RUN_ALL_TESTS();
}
