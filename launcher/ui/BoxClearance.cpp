#include "launcher/ui/BoxClearance.h"

#include "launcher/ui/DialogPlacement.h"
#include "libs/platform/ToolkitWindowFrame.h"

#include <optional>
#include <vector>

#include <wx/dialog.h>
#include <wx/msgdlg.h>

namespace kv {

namespace {

// Where a window lies, its window manager's frame included, once it is
// shown; the UI library knows no size for the toolkit's own message boxes.
std::optional<wxRect> FrameOnScreen(const wxWindow& window) {
    const std::optional<ScreenRectangle> frame = ToolkitWindowFrame(window.GetHandle());
    if (!frame)
        return std::nullopt;
    return wxRect(frame->x, frame->y, frame->width, frame->height);
}

}  // namespace

BoxClearance::BoxClearance(wxDialog& dialog, const DialogPlacement& placement) : dialog(dialog), placement(placement) {
    ModalDialogs::Instance().Watch(*this);
    watch.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { StandClear(); });
}

BoxClearance::~BoxClearance() {
    Stop();
}

void BoxClearance::Stop() {
    stopped = true;
    watch.Stop();
    ModalDialogs::Instance().Unwatch(*this);
}

void BoxClearance::Show() {
    // Moved before it is shown, so that it never shows over a box.
    MoveOffBoxes();
    dialog.Show();
    if (ModalDialogs::Instance().AnyOpen())
        WatchBoxes();
}

void BoxClearance::ModalOpens(wxDialog& box) {
    // A box made while this dialog was in front, its own parent hidden, takes
    // the dialog for its parent: the toolkit would centre it on the dialog,
    // and the box could outlive it. It goes to the dialog's parent when that
    // is on the screen, else to none, and is centred on the screen.
    if (box.GetParent() == &dialog && dynamic_cast<wxMessageDialogBase*>(&box) != nullptr) {
        wxWindow* const parent = dialog.GetParent();
        box.SetParent(parent != nullptr && parent->IsShownOnScreen() ? parent : nullptr);
    }
    WatchBoxes();
}

void BoxClearance::LastModalClosed() {
    watch.Stop();
}

void BoxClearance::WatchBoxes() {
    // The first look from the box's own loop, once the box is on the screen.
    dialog.CallAfter([this] { StandClear(); });
    if (!watch.IsRunning())
        watch.Start(kWatchMs);
}

void BoxClearance::StandClear() {
    if (!stopped && dialog.IsShown())
        MoveOffBoxes();
}

void BoxClearance::MoveOffBoxes() {
    std::vector<wxRect> boxes;
    for (const wxDialog* box : ModalDialogs::Instance().Open())
        // Its own choosers open over the dialog, as their parent.
        if (box->GetParent() != &dialog)
            if (std::optional<wxRect> frame = FrameOnScreen(*box))
                boxes.push_back(*frame);
    if (boxes.empty())
        return;
    const wxRect frame = dialog.IsShown() ? FrameOnScreen(dialog).value_or(dialog.GetScreenRect())
                                          : dialog.GetScreenRect();
    placement.PlaceApart(dialog, frame, boxes);
}

}  // namespace kv
