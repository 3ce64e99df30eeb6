#include "launcher/ui/MovingFilesDialog.h"

#include "launcher/config/ConfigView.h"
#include "launcher/services/ClientQuitAnswers.h"
#include "launcher/ui/DialogPlacement.h"
#include "launcher/ui/ModalDialogs.h"
#include "libs/platform/ToolkitWindowFrame.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace kv {

namespace {

constexpr int kGaugeWidth = 341;

int GaugeValue(uint32_t value) {
    return static_cast<int>(std::min<uint32_t>(value, INT_MAX));
}

// Where a shown window lies, its window manager's frame included; the UI
// library knows no size for the toolkit's own message boxes.
std::optional<wxRect> FrameOnScreen(const wxWindow& window) {
    const std::optional<ScreenRectangle> frame = ToolkitWindowFrame(window.GetHandle());
    if (!frame)
        return std::nullopt;
    return wxRect(frame->x, frame->y, frame->width, frame->height);
}

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(MovingFilesDialog, wxDialog)
    EVT_CLOSE(MovingFilesDialog::OnClose)
wxEND_EVENT_TABLE();
// clang-format on

MovingFilesDialog::MovingFilesDialog(wxWindow* parent, const Services& services, uint32_t finished, uint32_t total)
    : wxDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
               wxBORDER_SIMPLE | wxSTAY_ON_TOP | wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR, "dialog"),
      client(services.client),
      placement(services.placement),
      slot(services.slot) {
    slot.Hold(*this);
    ModalDialogs::Instance().Watch(this);
    clearWatch.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { StandClear(); });
    auto* column = new wxFlexGridSizer(1, 5, 5);
    auto* text = new wxStaticText(this, wxID_ANY, services.config.MessageString("zel_moving_files"), wxDefaultPosition,
                                  wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL, "staticText");
    column->Add(text, 1, wxEXPAND | wxALL, 5);
    gauge = new wxGauge(this, wxID_ANY, 1, wxDefaultPosition, wxSize(kGaugeWidth, -1), wxGA_HORIZONTAL | wxGA_PROGRESS,
                        wxDefaultValidator, "gauge");
    column->Add(gauge, 1, wxEXPAND | wxALL, 5);
    SetSizerAndFit(column);
    services.placement.Place(*this);
    SetProgress(finished, total);
}

MovingFilesDialog::~MovingFilesDialog() {
    StopWatching();
    slot.Release(*this);
    client.SendQuitAnswer(0);
}

void MovingFilesDialog::Dismiss() {
    StopWatching();       // no box moves it any more
    slot.Release(*this);  // a new batch opens a new one
    Destroy();
}

void MovingFilesDialog::SetProgress(uint32_t finished, uint32_t total) {
    // The bar needs a range of at least 1; a batch without moves shows it empty.
    gauge->SetRange(std::max(GaugeValue(total), 1));
    gauge->SetValue(std::min(GaugeValue(finished), gauge->GetRange()));
}

void MovingFilesDialog::Reveal() {
    Show();
    if (ModalDialogs::Instance().AnyOpen())
        WatchBoxes();
}

void MovingFilesDialog::FirstModalOpens(wxDialog& box) {
    // A box made while this dialog was in front takes it for its parent: the
    // toolkit would centre the box on the dialog, and the box could outlive
    // it (the dialog goes when the moves are complete).
    if (box.GetParent() == this)
        box.SetParent(GetParent());
    WatchBoxes();
}

void MovingFilesDialog::LastModalClosed() {
    clearWatch.Stop();
}

void MovingFilesDialog::StopWatching() {
    clearWatch.Stop();
    if (ModalDialogs::Instance().Watcher() == this)
        ModalDialogs::Instance().Watch(nullptr);
}

void MovingFilesDialog::WatchBoxes() {
    // The first look from the box's own loop, once the box is on the screen.
    CallAfter([this] { StandClear(); });
    if (!clearWatch.IsRunning())
        clearWatch.Start(kClearWatchMs);
}

void MovingFilesDialog::StandClear() {
    if (!IsShown())
        return;
    std::vector<wxRect> boxes;
    for (const wxDialog* box : ModalDialogs::Instance().Open())
        if (std::optional<wxRect> frame = FrameOnScreen(*box))
            boxes.push_back(*frame);
    if (boxes.empty())
        return;
    placement.PlaceApart(*this, FrameOnScreen(*this).value_or(GetScreenRect()), boxes);
}

void MovingFilesDialog::OnClose(wxCloseEvent& event) {
    if (event.CanVeto())
        event.Veto();  // the moves decide when it closes, not the player
}

}  // namespace kv
