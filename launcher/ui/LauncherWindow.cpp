/*
 * Shows the launcher's loading window, a borderless frame painted from one bitmap. The skin's
 * background, content images, progress backdrop and version text are composed once into
 * composedBackground. Each Render copies that, adds the buttons, status line, progress fill and
 * terms runs, and stores the result as picture, which OnPaint only copies to the screen. Other
 * threads reach the single window through static entry points that hold gWindowMutex while they
 * store status or progress, and they post merged renders to the UI thread. An optional overlay
 * frame follows the window's moves and visibility. Hiding drops every picture, and RemakePictures
 * rebuilds them on showing.
 */
#include "launcher/ui/LauncherWindow.h"

#include <algorithm>
#include <utility>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/icon.h>
#include <wx/persist.h>
#include <wx/settings.h>
#include <wx/utils.h>
#include <wx/kbdstate.h>

#include "launcher/config/ConfigView.h"
#include "launcher/services/LaunchView.h"
#include "launcher/ui/DecodedPictures.h"
#include "launcher/ui/OverlayFrame.h"
#include "launcher/ui/SkinFontFile.h"
#include "launcher/ui/SkinFontSize.h"
#include "launcher/ui/SkinImage.h"
#include "launcher/ui/SplashPositionPersistence.h"
#include "launcher/ui/TermsText.h"
#include "launcher/ui/WindowPreparation.h"
#include "libs/platform/FreedMemory.h"
#include "libs/threads/ThreadRecord.h"

namespace kv {

namespace {

// The one window. Only the UI thread sets or clears it; other threads read it under
// gWindowMutex, which the destructor also takes to clear it, so a window in use by
// another thread is never freed under its feet.
std::atomic<LauncherWindow*> gWindow{nullptr};
std::mutex gWindowMutex;

// Text metrics of the window's font through a memory device context.
class DcMeasurer : public TextMeasurer {
public:
    // A memory DC needs a bitmap selected before it can measure text; a 1x1 bitmap is enough. The
    // font metrics are read once here.
    explicit DcMeasurer(const wxFont& font) : bitmap(1, 1), dc(bitmap) {
        dc.SetFont(font);
        metrics = dc.GetFontMetrics();
    }
    wxSize Measure(const wxString& text) const override { return const_cast<wxMemoryDC&>(dc).GetTextExtent(text); }
    int Ascent() const override { return metrics.ascent; }
    int Height() const override { return metrics.height; }

private:
    wxBitmap bitmap;
    wxMemoryDC dc;
    wxFontMetrics metrics;
};

// A copy that can be drawn on without touching the original's pixels.
wxBitmap DeepCopy(const wxBitmap& bitmap) {
    // An invalid bitmap yields an invalid one, which Render treats as nothing to draw.
    if (!bitmap.IsOk())
        return wxBitmap();
    // A sub-bitmap of the full rectangle is a new bitmap with its own pixels, so Render's drawing
    // leaves composedBackground unchanged for the next render.
    return bitmap.GetSubBitmap(wxRect(0, 0, bitmap.GetWidth(), bitmap.GetHeight()));
}

// Skips images whose bitmap did not load; the last argument keeps their transparency.
void DrawImage(wxDC& dc, SkinImage& image, int x, int y) {
    const wxBitmap bitmap = image.Bitmap();
    if (bitmap.IsOk())
        dc.DrawBitmap(bitmap, x, y, true);
}

}  // namespace

LauncherWindow::LauncherWindow(const Services& services, const SkinLayout& layout)
    // Any size given spares the toolkit its default size, worked out from the
    // screen's work area (round trips to the X server); the background's size
    // is set below.
    : wxFrame(nullptr, wxID_ANY, "Kelvane", wxDefaultPosition, wxSize(1, 1), wxBORDER_NONE | wxWANTS_CHARS, "frame"),
      services(services),
      calls(services.ui),
      skin(layout),
      pointer(skin.closeButton, skin.settingsButton, [](SkinButton& button) {
          // A button whose up image failed to load gets a zero-sized hit area.
          const wxBitmap up = button.up.Bitmap();
          return up.IsOk() ? up.GetSize() : wxSize(0, 0);
      }) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    {
        // Taken so that another thread holding the lock never sees the pointer change mid-use.
        std::lock_guard<std::mutex> lock(gWindowMutex);
        gWindow = this;
    }
    // Held back until the first paint; see OnPaint.
    pendingIcon = WindowIcon();
    // Must come before CreateOverlay and ComposeBackground, which both draw with the chosen font.
    LoadSkinFont();
    statusText = wxString::FromUTF8(services.loadingText);
    CreateOverlay();
    skin.closeButton.onClick = services.onClose;
    skin.settingsButton.onClick = services.onSettings;
    // CreateOverlay stored the background above. A missing background leaves a 1x1 window, and
    // equal minimum and maximum sizes keep the window from being resized.
    const wxSize size = composedBackground.IsOk() ? composedBackground.GetSize() : wxSize(1, 1);
    SetMinClientSize(size);
    SetMaxClientSize(size);
    SetClientSize(size);
    SetName("Splash");
    Bind(wxEVT_SIZE, &LauncherWindow::OnMoveOverlay, this);
    Bind(wxEVT_MOVE, &LauncherWindow::OnMoveOverlay, this);
    Bind(wxEVT_SHOW, &LauncherWindow::OnShowOverlay, this);
    Bind(wxEVT_LEFT_DOWN, &LauncherWindow::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &LauncherWindow::OnLeftUp, this);
    Bind(wxEVT_MOTION, &LauncherWindow::OnMotion, this);
    Bind(wxEVT_KEY_DOWN, &LauncherWindow::OnKey, this);
    Bind(wxEVT_CHAR_HOOK, &LauncherWindow::OnKey, this);
    escapeWatch.Bind(wxEVT_TIMER, &LauncherWindow::OnEscapeWatch, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &LauncherWindow::OnCaptureLost, this);
    Bind(wxEVT_PAINT, &LauncherWindow::OnPaint, this);
    wxPersistenceManager& persistence = wxPersistenceManager::Get();
    persistence.Register(this, new SplashPositionPersistence(this));
    // With no stored position, the window opens centred.
    if (!persistence.Restore(this))
        CentreOnScreen(wxBOTH);
    // Until now OnMoveOverlay ignores the move and size events that the sizing above causes.
    constructed = true;
    // The overlay's origin sits overlayOffset up and left of the window. For bounds.x = -20, the
    // offset is 20 and the overlay goes to window.x - 20.
    if (overlay)
        overlay->Move(GetPosition() - overlayOffset);
    ComposeBackground();
    Render();
    if (overlay)
        overlay->Show();
    Raise();
}

LauncherWindow::~LauncherWindow() {
    // Stores the window's position for the next start.
    wxPersistenceManager::Get().SaveAndUnregister(this);
    if (overlay) {
        // The member is cleared before Hide and Destroy, so show and move events raised meanwhile
        // no longer reach the overlay.
        OverlayFrame* old = overlay;
        overlay = nullptr;
        old->Hide();
        old->Destroy();
    }
    // Waits for any other thread still using the window through gWindow before the pointer goes.
    std::lock_guard<std::mutex> lock(gWindowMutex);
    gWindow = nullptr;
}

// Reads without the lock, so the answer may already be stale on another thread.
bool LauncherWindow::Exists() {
    return gWindow.load() != nullptr;
}

LauncherWindow* LauncherWindow::Get() {
    return gWindow.load();
}

wxWindow* LauncherWindow::DialogParent() {
    LauncherWindow* window = gWindow.load();
    if (!window)
        return nullptr;
    if (window->overlay)
        return window->overlay;
    return window;
}

wxIcon LauncherWindow::WindowIcon() {
    // A missing or broken resource gives an invalid icon, which OnPaint then never sets.
    const wxImage image = LoadPngResourceImage("IDR_MAINFRAME");
    wxIcon icon;
    if (image.IsOk())
        icon.CopyFromBitmap(wxBitmap(image));
    return icon;
}

void LauncherWindow::LoadSkinFont() {
    // Two fallbacks lead to the frame's current font: the skin's font file fails to register, or
    // the requested size yields an invalid font.
    if (!SkinFontFile::Register(skin.font.name)) {
        font = GetFont();
    } else {
        const SkinFontSize::Request request = SkinFontSize::RequestFor(skin.font);
        font = SkinFontSize::FontAt(request, WindowPreparation::SkinFontPoints(request));
        if (!font.IsOk())
            font = GetFont();
    }
    SetFont(font);
}

bool LauncherWindow::CreateOverlay() {
    // Also stored as composedBackground, for ComposeBackground to draw on.
    const wxBitmap background = skin.background.BitmapToDrawOn();
    const wxSize windowSize = background.IsOk() ? background.GetSize() : wxSize(0, 0);
    // 0x0 when the background failed; the constructor then sets the 1x1 size.
    SetClientSize(windowSize);
    {
        std::lock_guard<std::mutex> lock(backgroundMutex);
        composedBackground = background;
    }
    // Without a compositing window manager there is no overlay to make a picture for.
    if (!OverlayFrame::Possible(this))
        return false;
    const wxImage picture = ComposeOverlayPicture(windowSize);
    overlay = OverlayFrame::Create(this, picture.GetSize(), picture,
                                   [this](wxMouseEvent& press) { OnLeftDown(press); });
    // True only when an overlay frame was made.
    return overlay != nullptr;
}

wxImage LauncherWindow::ComposeOverlayPicture(const wxSize& windowSize) {
    std::vector<wxRect> rects;
    std::vector<OverlayFrame::Layer> layers;
    for (SkinImage& image : skin.overlayImages) {
        const wxImage picture = image.LoadImage();
        const wxSize size = picture.IsOk() ? picture.GetSize() : wxSize(0, 0);
        // Images that failed to load still take a place, with a zero size.
        rects.emplace_back(image.x, image.y, size.GetWidth(), size.GetHeight());
        layers.push_back({picture, wxPoint(image.x, image.y)});
    }
    const wxRect bounds = OverlayFrame::Bounds(windowSize, rects);
    // Bounds covers the window and every overlay image. The offset moves its top left to (0, 0):
    // an image at x = -30 with bounds.x = -30 lands at 0 in the picture.
    overlayOffset = wxPoint(-bounds.x, -bounds.y);
    for (OverlayFrame::Layer& layer : layers)
        layer.position += overlayOffset;
    return OverlayFrame::ComposePicture(bounds.GetSize(), layers);
}

void LauncherWindow::ComposeBackground() {
    // The background was just made for this and nothing else holds it: it is
    // drawn on in place (a copy of the whole picture costs half a millisecond).
    wxBitmap background;
    {
        std::lock_guard<std::mutex> lock(backgroundMutex);
        // The bitmap is taken out of the member, so the drawing below runs without the lock and
        // the finished bitmap is put back at the end.
        background = std::exchange(composedBackground, wxBitmap());
    }
    if (!background.IsOk())
        return;
    {
        wxMemoryDC dc(background);
        for (SkinImage& image : skin.contentImages)
            DrawImage(dc, image, image.x, image.y);
        DrawImage(dc, skin.progressBack, skin.progressBack.x, skin.progressBack.y);
        dc.SetFont(font);
        const wxFontMetrics metrics = dc.GetFontMetrics();
        const SkinTextBox& box = skin.version;
        int top = box.y;
        // Adjusts the top edge for the alignment. For ascent 12, descent 3 and height 15: bottom
        // alignment moves the box down 3, centring leaves it, and top alignment moves it up 3.
        if (box.alignment & SkinTextBox::kBottom)
            top += metrics.descent;
        else if (!(box.alignment & SkinTextBox::kCentreVertical))
            top += metrics.ascent - metrics.height;
        if (box.colour.IsOk())
            dc.SetTextForeground(box.colour);
        dc.DrawLabel(VersionText(kLauncherVersion), wxRect(box.x, top, box.width, box.height), box.alignment);
    }
    std::lock_guard<std::mutex> lock(backgroundMutex);
    composedBackground = background;
}

wxString LauncherWindow::VersionText(unsigned version) {
    // Splits the number into three digits: 123 gives "1.2.3", and 1005 gives "10.0.5".
    return wxString::Format("%u.%u.%u", version / 100, (version % 100) / 10, version % 10);
}

int LauncherWindow::BarFillWidth(int barWidth, int64_t numerator, int64_t denominator) {
    // With barWidth 200, 1 of 4 gives 50. A zero total gives a full bar, or an empty one when the
    // count is negative. Results are clamped to 0..barWidth, so 5 of 4 gives 200.
    if (barWidth <= 0)
        return 0;
    if (denominator == 0)
        return numerator < 0 ? 0 : barWidth;
    // Signs as in a plain division (-1 over -1 is 1); wide arithmetic so that large
    // totals cannot overflow.
    const __int128 width = static_cast<__int128>(barWidth) * numerator / denominator;
    if (width <= 0)
        return 0;
    return width >= barWidth ? barWidth : static_cast<int>(width);
}

void LauncherWindow::Render() {
    if (!calls.OnUiThread()) {
        // Drawing belongs to the UI thread; never touch GTK from here.
        wxFAIL_MSG("LauncherWindow::Render called off the UI thread");
        RequestRender();
        return;
    }
    // Each render starts from a fresh copy of the composed background. Status, bar and terms
    // therefore never pile up on earlier renders.
    wxBitmap copy;
    {
        std::lock_guard<std::mutex> lock(backgroundMutex);
        copy = DeepCopy(composedBackground);
    }
    // Also reached after ReleasePictures, while the window is hidden.
    if (!copy.IsOk())
        return;
    Drawn now;
    bool termsShown = false;
    {
        // The status and progress are read once, so the picture and the Drawn record agree even if
        // another thread stores new values meanwhile.
        std::lock_guard<std::mutex> lock(statusMutex);
        now.status = statusText;
        now.numerator = progressNumerator;
        now.denominator = progressDenominator;
    }
    {
        wxMemoryDC dc(copy);
        DrawImage(dc, skin.closeButton.ImageForState(), skin.closeButton.x, skin.closeButton.y);
        if (skin.settingsButton.shown)
            DrawImage(dc, skin.settingsButton.ImageForState(), skin.settingsButton.x, skin.settingsButton.y);
        dc.SetFont(font);
        dc.SetTextForeground(skin.message.colour.IsOk() ? skin.message.colour : *wxWHITE);
        const SkinTextBox& box = skin.message;
        // A label underlines no mnemonic unless given its index: every text of
        // the window, "&" included, is drawn as written.
        dc.DrawLabel(now.status, wxRect(box.x, box.y, box.width, box.height), box.alignment);
        const wxBitmap bar = skin.progressBar.Bitmap();
        if (bar.IsOk()) {
            now.barWidth = BarFillWidth(bar.GetWidth(), now.numerator, now.denominator);
            if (now.barWidth > 0) {
                // Clipping shows only the left barWidth pixels of the full bar bitmap.
                dc.SetClippingRegion(skin.progressBar.x, skin.progressBar.y, now.barWidth, bar.GetHeight());
                dc.DrawBitmap(bar, skin.progressBar.x, skin.progressBar.y, true);
                dc.DestroyClippingRegion();
            }
        }
        // May parse and lay out the terms on first use. It takes textItemsMutex itself, and the
        // runs it prepares are read below.
        termsShown = PrepareTerms();
        if (termsShown) {
            // Once prepared the runs never change, so they are read without the lock.
            for (const TextItem& item : textItems) {
                dc.SetTextForeground(item.colour.IsOk() ? item.colour : *wxWHITE);
                dc.DrawLabel(item.text, item.rect, wxALIGN_LEFT | wxALIGN_TOP);
            }
        }
    }
    {
        std::lock_guard<std::mutex> lock(pictureMutex);
        picture = copy;
        termsDrawn = termsShown;
        // Counts only full renders; RenderIfChanged's skipped renders leave the count alone.
        now.renderCount = drawn.renderCount + 1;
        drawn = now;
    }
    // Asks for a paint without erasing; OnPaint covers the whole client area with the picture.
    Refresh(false);
}

void LauncherWindow::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    // Guards picture against ReleasePictures and against other threads reading it through Picture.
    std::lock_guard<std::mutex> lock(pictureMutex);
    if (picture.IsOk())
        dc.DrawBitmap(picture, 0, 0, false);
    // The icon comes once the window is drawn: the toolkit makes a picture of
    // it on the X server, which took the start some ten round trips (1.5 ms
    // and more on a busy machine). It costs one more drawing, and 1.1 MiB of
    // shared memory with the X server stays.
    if (++paintCount == 1 && pendingIcon.IsOk())
        CallAfter([this] { SetIcon(std::exchange(pendingIcon, wxIcon())); });
}

// Each of these getters returns a copy taken under its lock, so any thread may call them.
LauncherWindow::Drawn LauncherWindow::LastDrawn() const {
    std::lock_guard<std::mutex> lock(pictureMutex);
    return drawn;
}

wxBitmap LauncherWindow::Picture() const {
    std::lock_guard<std::mutex> lock(pictureMutex);
    return picture;
}

wxString LauncherWindow::StatusText() const {
    std::lock_guard<std::mutex> lock(statusMutex);
    return statusText;
}

std::vector<TextItem> LauncherWindow::TermsRuns() const {
    std::lock_guard<std::mutex> lock(textItemsMutex);
    return textItems;
}

bool LauncherWindow::StoreStatus(const wxString& text) {
    std::lock_guard<std::mutex> lock(statusMutex);
    // An unchanged text returns false, so callers skip rendering.
    if (text == statusText)
        return false;
    statusText = text;
    return true;
}

bool LauncherWindow::StoreProgress(int64_t numerator, int64_t denominator) {
    std::lock_guard<std::mutex> lock(statusMutex);
    if (numerator == progressNumerator && denominator == progressDenominator)
        return false;
    progressNumerator = numerator;
    progressDenominator = denominator;
    return true;
}

void LauncherWindow::RequestRender() {
    // Merged on the UI thread too: a flood of updates costs one rendering per
    // turn of the event loop, whichever thread it comes from.
    if (renderPosted.exchange(true))
        return;
    calls.Post([this] {
        // Cleared before rendering, so an update that arrives during the render posts a new call.
        renderPosted = false;
        RenderIfChanged();
    });
}

void LauncherWindow::RenderIfChanged() {
    wxString status;
    int64_t numerator = 0;
    int64_t denominator = 0;
    {
        std::lock_guard<std::mutex> lock(statusMutex);
        status = statusText;
        numerator = progressNumerator;
        denominator = progressDenominator;
    }
    const wxBitmap bar = skin.progressBar.Bitmap();
    const int barWidth = bar.IsOk() ? BarFillWidth(bar.GetWidth(), numerator, denominator) : 0;
    const bool termsShown = PrepareTerms();
    {
        // A progress step smaller than a pixel changes nothing on the screen.
        std::lock_guard<std::mutex> lock(pictureMutex);
        // When nothing visible changed, only the stored progress is brought up to date.
        if (picture.IsOk() && termsShown == termsDrawn && status == drawn.status && barWidth == drawn.barWidth) {
            drawn.numerator = numerator;
            drawn.denominator = denominator;
            return;
        }
    }
    Render();
}

void LauncherWindow::SetStatusText(const std::string& text) {
    const wxString wide = wxString::FromUTF8(text);
    // The UI thread is the only one that clears gWindow, so it may use the pointer without the
    // lock and render at once.
    if (IsMainThread()) {
        LauncherWindow* window = gWindow.load();
        if (window && window->StoreStatus(wide))
            window->Render();
        return;
    }
    // Held while storing and posting, so the destructor waits and the window stays alive for the
    // whole call.
    std::lock_guard<std::mutex> lock(gWindowMutex);
    LauncherWindow* window = gWindow.load();
    if (window && window->StoreStatus(wide))
        window->RequestRender();
}

void LauncherWindow::SetStatusKey(const std::string& key) {
    const ConfigView* config = nullptr;
    {
        std::lock_guard<std::mutex> lock(gWindowMutex);
        if (LauncherWindow* window = gWindow.load())
            config = &window->services.config;
    }
    // The configuration outlives the window, so it may be asked without our lock.
    if (!config)
        return;
    std::string text;
    // An unknown key changes nothing.
    if (config->FindMessage(key, text))
        SetStatusText(text);
}

void LauncherWindow::ReportProgress(int64_t numerator, int64_t denominator) {
    if (IsMainThread()) {
        if (LauncherWindow* window = gWindow.load())
            window->SetProgress(numerator, denominator);
        return;
    }
    std::lock_guard<std::mutex> lock(gWindowMutex);
    if (LauncherWindow* window = gWindow.load())
        window->SetProgress(numerator, denominator);
}

void LauncherWindow::SetProgress(int64_t numerator, int64_t denominator) {
    if (StoreProgress(numerator, denominator))
        RequestRender();
}

void LauncherWindow::ShowFromAnyThread(bool show) {
    if (IsMainThread()) {
        if (LauncherWindow* window = gWindow.load())
            window->ShowAndRaise(show);
        return;
    }
    std::lock_guard<std::mutex> lock(gWindowMutex);
    // Posts the show or hide to the UI thread; only the pointer and the flag are carried.
    if (LauncherWindow* window = gWindow.load())
        window->calls.Post([window, show] { window->ShowAndRaise(show); });
}

void LauncherWindow::ShowAndRaise(bool show) {
    // The pictures are rebuilt before Show, so the first paint has something to draw.
    if (show)
        RemakePictures();
    Show(show);
    if (show)
        Raise();
    else
        ReleasePictures();
}

void LauncherWindow::ReleasePictures() {
    {
        std::lock_guard<std::mutex> lock(pictureMutex);
        picture = wxBitmap();
    }
    {
        std::lock_guard<std::mutex> lock(backgroundMutex);
        composedBackground = wxBitmap();
    }
    if (overlay)
        overlay->ReleasePicture();
    // Called once every reference above is gone.
    ReturnFreedMemory();
}

void LauncherWindow::RemakePictures() {
    {
        std::lock_guard<std::mutex> lock(backgroundMutex);
        // A background that was never released means the pictures are still current.
        if (composedBackground.IsOk())
            return;
    }
    // The background and the overlay's shadow strips are parts of one picture.
    const DecodedPictures decodeEachOnce;
    const wxBitmap background = skin.background.BitmapToDrawOn();
    {
        std::lock_guard<std::mutex> lock(backgroundMutex);
        composedBackground = background;
    }
    if (overlay && background.IsOk())
        overlay->SetPicture(ComposeOverlayPicture(background.GetSize()));
    // Same order as in the constructor: the overlay picture, then the composed background, then
    // the picture itself.
    ComposeBackground();
    Render();
}

bool LauncherWindow::PrepareTerms() {
    // Held through parsing, the driver warning and layout. AddTextItem and ShowDriverAgeWarning
    // rely on this lock being held by their caller.
    std::lock_guard<std::mutex> lock(textItemsMutex);
    // Once prepared, the runs are reused on every render.
    if (!textItems.empty())
        return true;
    // Until the launch has passed ResolveConfigUrl, the terms are not looked up.
    if (services.launch.State() <= LaunchState::ResolveConfigUrl)
        return false;
    std::string markup;
    // A missing message returns false, and the lookup is tried again on a later render.
    if (!services.config.FindMessage("tandc", markup))
        return false;
    TermsText::ParseTermsMarkup(textItems, wxString::FromUTF8(markup), skin.terms.colour, skin.linkColour);
    // The warning runs are appended before layout, so the layout places them with the terms.
    ShowDriverAgeWarning();
    const DcMeasurer measurer(font);
    TermsText::LayoutTerms(textItems, skin.terms, measurer);
    return !textItems.empty();
}

TextItem& LauncherWindow::AddTextItem() {
    return textItems.emplace_back();
}

void LauncherWindow::ShowDriverAgeWarning() {
    if (!services.driverAgeWarning)
        return;
    // The runs follow the terms runs; the terms layout places them, wrapping
    // only between runs, like every other run.
    const std::vector<DriverWarningRun> runs = services.driverAgeWarning();
    for (const DriverWarningRun& run : runs) {
        TextItem& item = AddTextItem();
        item.text = wxString::FromUTF8(run.text);
        item.link = wxString::FromUTF8(run.link);
        if (run.warningColour)
            item.colour = wxColour(255, 64, 64, 255);
    }
}

bool LauncherWindow::OpenLinkAt(const wxPoint& p) {
    wxString link;
    {
        std::lock_guard<std::mutex> lock(textItemsMutex);
        // Any run found at p takes the press, and then the drag and button logic never sees it.
        const TextItem* item = TermsText::LinkAt(textItems, p);
        if (!item)
            return false;
        link = item->link;
    }
    // Only web links are opened; the press is taken either way.
    if (TermsText::IsWebLink(link))
        wxLaunchDefaultBrowser(link);
    return true;
}

bool LauncherWindow::StopPending() const {
    return services.launch.StopPending();
}

void LauncherWindow::Apply(const SplashPointer::Outcome& outcome) {
    if (outcome.captureMouse && !HasCapture()) {
        CaptureMouse();
        // The timer watches Escape while the pointer is held; see OnEscapeWatch.
        escapeWatch.Start(kEscapeWatchMs);
    }
    if (outcome.moveWindowTo)
        Move(*outcome.moveWindowTo);
    if (outcome.releaseCapture && HasCapture())
        ReleaseMouse();
    if (outcome.render)
        Render();
    // The click runs last because it may end the launcher.
    if (outcome.click)
        outcome.click();  // last: it may end the launcher
}

void LauncherWindow::OnLeftDown(wxMouseEvent& event) {
    const wxPoint p = event.GetPosition();
    // A press on a terms link opens the link and starts nothing else.
    if (OpenLinkAt(p))
        return;
    Apply(pointer.LeftDown(p, ClientToScreen(p), GetPosition(), StopPending()));
}

void LauncherWindow::OnMotion(wxMouseEvent& event) {
    const wxPoint p = event.GetPosition();
    Apply(pointer.Motion(p, ClientToScreen(p), StopPending()));
}

void LauncherWindow::OnLeftUp(wxMouseEvent& event) {
    const wxPoint p = event.GetPosition();
    Apply(pointer.LeftUp(p, ClientToScreen(p), StopPending()));
}

void LauncherWindow::OnKey(wxKeyEvent& event) {
    const SplashPointer::Outcome outcome = pointer.Key(event.GetKeyCode());
    // Keys that move nothing are skipped so they go on to other handlers. KEY_DOWN and CHAR_HOOK
    // both lead here.
    if (!outcome.moveWindowTo) {
        event.Skip();
        return;
    }
    Apply(outcome);
}

void LauncherWindow::OnEscapeWatch(wxTimerEvent&) {
    // The toolkit hands no key to a window that holds the pointer: while a
    // drag lasts, the keyboard's state is asked instead.
    if (!pointer.Dragging()) {
        // Stops once the drag has ended in any other way.
        escapeWatch.Stop();
        return;
    }
    if (wxGetKeyState(WXK_ESCAPE))
        Apply(pointer.Key(WXK_ESCAPE));
}

void LauncherWindow::OnCaptureLost(wxMouseCaptureLostEvent&) {
    // Another window took the pointer: the drag ends where it is.
    pointer.EndDrag();
}

void LauncherWindow::OnShowOverlay(wxShowEvent& event) {
    if (overlay)
        overlay->Show(event.IsShown());
    event.Skip();
}

void LauncherWindow::OnMoveOverlay(wxEvent& event) {
    // Ignores events raised while the constructor sets sizes; it moves the overlay itself once
    // they are done.
    if (overlay && constructed)
        overlay->Move(GetPosition() - overlayOffset);
    event.Skip();
}

LauncherWindow* CreateLauncherWindow(const LauncherWindow::Services& services) {
    // Only one window at a time: a second call returns nullptr.
    if (LauncherWindow::Get())
        return nullptr;
    AddPngHandler();
    // Spans the whole construction, so the pictures the constructor cuts from are each decoded
    // once and dropped afterwards.
    const DecodedPictures decodeEachOnce;
    SkinLayout layout;
    // Returns nullptr when the built-in skin cannot be set up.
    if (!WindowPreparation::BuiltinSkin(layout))
        return nullptr;
    if (services.startedBySteam)
        layout.settingsButton.shown = false;
    auto* window = new LauncherWindow(services, layout);
    window->Show();
    return window;
}

}  // namespace kv
