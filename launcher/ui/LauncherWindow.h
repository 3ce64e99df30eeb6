#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/frame.h>
#include <wx/icon.h>
#include <wx/timer.h>

#include "launcher/graphics/GraphicsPromptText.h"
#include "launcher/services/UiThread.h"
#include "launcher/ui/SkinLayout.h"
#include "launcher/ui/SplashPointer.h"
#include "launcher/ui/TextItem.h"

namespace kv {

class ConfigView;
class LaunchView;
class OverlayFrame;

// The loading window: one borderless frame whose whole face is a picture drawn from
// the skin (background and content images, version, Close and Settings buttons, the
// status line, the progress bar and the terms text with links). The player drags it
// by any point that is not a button or a link and puts it back with Escape.
//
// Threads: any thread may set the status line and the progress; the values are stored
// under the window's mutexes and the drawing is done on the UI thread (calls from
// other threads are merged into one deferred call, dropped when it arrives after the
// window is gone). Everything else runs on the UI thread.
class LauncherWindow : public wxFrame {
public:
    // The launcher's version, shown as its hundreds, tens and units.
    static constexpr unsigned kLauncherVersion = 224;

    // What the window needs of the launcher around it; everything referred to
    // outlives the window.
    struct Services {
        UiThread& ui;
        // The configuration's messages (UTF-8): the terms text and the status line by
        // key; a missing key, or no configuration yet, shows nothing.
        const ConfigView& config;
        // While a stop is pending the window neither highlights nor moves and Close
        // ignores the pointer; the terms text waits until the configuration is being fetched.
        const LaunchView& launch;
        // The first status line: the built-in "Loading..." in the player's language (UTF-8).
        std::string loadingText;
        // The Close button (ask the client to quit; it ends the launcher when no client
        // runs) and the Settings button (the options dialog).
        std::function<void()> onClose;
        std::function<void()> onSettings;
        // The driver-age warning's runs, none while the display driver is younger than a
        // year; without it there is no warning.
        std::function<std::vector<DriverWarningRun>()> driverAgeWarning;
        // Started by Steam: CreateLauncherWindow neither draws nor operates the Settings
        // button.
        bool startedBySteam = false;
    };

    LauncherWindow(const Services& services, const SkinLayout& layout);
    ~LauncherWindow() override;

    // --- Any thread; each acts on the one window and does nothing while there is none.
    // Status line := the configuration message of key, when the key exists.
    static void SetStatusKey(const std::string& key);
    // Status line := the UTF-8 text.
    static void SetStatusText(const std::string& text);
    // Progress := numerator over denominator (see BarFillWidth for odd pairs).
    static void ReportProgress(int64_t numerator, int64_t denominator);
    // Shows and raises the window, or hides it (the overlay follows).
    static void ShowFromAnyThread(bool show);
    // The same as ReportProgress, on this window.
    void SetProgress(int64_t numerator, int64_t denominator);

    // True from the window's construction until its destruction, whoever
    // destroys it (the launcher, or the toolkit on the window manager's close).
    static bool Exists();

    // --- UI thread.
    // The one window, or nullptr.
    static LauncherWindow* Get();
    // The parent for dialogs and message boxes: the overlay while there is one, else the
    // window, else nullptr.
    static wxWindow* DialogParent();
    // Redraws the picture and asks for a repaint.
    void Render();
    // Prepares the terms text once the configuration is there; true when it has runs.
    bool PrepareTerms();
    // Opens the link under p in the browser (http and https only); true when a link
    // lies under p, whether or not it was opened.
    bool OpenLinkAt(const wxPoint& p);
    // A new run of the terms text, for the driver-age warning to fill in; call only
    // from inside PrepareTerms (under its lock).
    TextItem& AddTextItem();
    // Appends the driver-age warning after the terms runs; from inside PrepareTerms.
    void ShowDriverAgeWarning();
    // A press on the window, or forwarded by the overlay.
    void OnLeftDown(wxMouseEvent& event);

    OverlayFrame* Overlay() const { return overlay; }
    wxPoint OverlayOffset() const { return overlayOffset; }
    const SkinLayout& Skin() const { return skin; }

    // Width of the bar's visible part: barWidth x numerator / denominator, truncated,
    // kept within 0..barWidth. -1 over -1 (nothing reported yet) is the whole bar; a
    // denominator of 0 (nothing to do) is the whole bar unless the numerator is negative.
    static int BarFillWidth(int barWidth, int64_t numerator, int64_t denominator);
    // "2.2.4" for version 224.
    static wxString VersionText(unsigned version);

    // What the last rendering drew; for tests and diagnostics.
    struct Drawn {
        wxString status;
        int64_t numerator = 0;
        int64_t denominator = 0;
        int barWidth = 0;
        unsigned long renderCount = 0;
    };
    Drawn LastDrawn() const;
    wxBitmap Picture() const;
    wxString StatusText() const;
    // A copy of the laid-out runs of the terms text.
    std::vector<TextItem> TermsRuns() const;
    bool Dragging() const { return pointer.Dragging(); }
    // Count of repaints that reached the screen.
    unsigned long PaintCount() const { return paintCount.load(); }

private:
    bool StoreStatus(const wxString& text);
    bool StoreProgress(int64_t numerator, int64_t denominator);
    // Renders now on the UI thread, or posts one merged rendering from another thread.
    void RequestRender();
    // The deferred rendering: skipped when the picture would come out the same.
    void RenderIfChanged();
    // The program's icon, made from its picture while the preparation holds it decoded.
    static wxIcon WindowIcon();
    void LoadSkinFont();
    bool CreateOverlay();
    // The overlay's picture around a window of that size (sets the overlay's offset).
    wxImage ComposeOverlayPicture(const wxSize& windowSize);
    void ComposeBackground();
    // Hidden for long (while the game runs): the pictures only drawing needs go,
    // and shown again they are made anew.
    void ReleasePictures();
    void RemakePictures();
    bool StopPending() const;
    void ShowAndRaise(bool show);
    void Apply(const SplashPointer::Outcome& outcome);

    void OnPaint(wxPaintEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnEscapeWatch(wxTimerEvent& event);
    void OnShowOverlay(wxShowEvent& event);
    void OnMoveOverlay(wxEvent& event);

    const Services services;
    UiCalls calls;
    std::atomic<bool> renderPosted{false};  // one deferred rendering at a time
    mutable std::mutex statusMutex;         // statusText and the progress pair
    wxString statusText;
    int64_t progressNumerator = -1;
    int64_t progressDenominator = -1;
    mutable std::mutex backgroundMutex;
    wxBitmap composedBackground;
    mutable std::mutex pictureMutex;
    wxBitmap picture;
    Drawn drawn;
    bool termsDrawn = false;  // the last rendering drew the terms text
    wxPoint overlayOffset;
    bool constructed = false;
    SkinLayout skin;
    SplashPointer pointer;
    mutable std::mutex textItemsMutex;
    std::vector<TextItem> textItems;
    wxFont font;
    wxIcon pendingIcon;  // until the window is first drawn
    OverlayFrame* overlay = nullptr;
    std::atomic<unsigned long> paintCount{0};
    // Looks at the Escape key while a drag lasts.
    static constexpr int kEscapeWatchMs = 15;
    wxTimer escapeWatch;
};

// Reads the skin document and makes and shows the loading window, unless it exists
// already or the document is missing, malformed or refused (then there is no window).
// UI thread. Returns the window or nullptr.
LauncherWindow* CreateLauncherWindow(const LauncherWindow::Services& services);

}  // namespace kv
