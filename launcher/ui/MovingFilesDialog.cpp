#include "launcher/ui/MovingFilesDialog.h"

#include "launcher/config/ConfigView.h"
#include "launcher/services/ClientQuitAnswers.h"
#include "launcher/ui/DialogPlacement.h"
#include "launcher/ui/ModalDialogs.h"

#include <algorithm>
#include <climits>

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
      slot(services.slot) {
    slot.Hold(*this);
    ModalDialogs::Instance().Watch(this);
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
    StopWatching();  // no box shows it again
    slot.Release(*this);  // a new batch opens a new one
    Destroy();
}

void MovingFilesDialog::SetProgress(uint32_t finished, uint32_t total) {
    // The bar needs a range of at least 1; a batch without moves shows it empty.
    gauge->SetRange(std::max(GaugeValue(total), 1));
    gauge->SetValue(std::min(GaugeValue(finished), gauge->GetRange()));
}

void MovingFilesDialog::Reveal() {
    if (!ModalDialogs::Instance().AnyOpen())
        Show();
}

void MovingFilesDialog::FirstModalOpens(wxDialog& box) {
    // A box made while this dialog was in front takes it for its parent: the
    // UI library would bring the dialog back with the box, and the box could
    // outlive it (the dialog goes when the moves are complete).
    if (box.GetParent() == this)
        box.SetParent(GetParent());
    Hide();
    // Once more from the box's own loop: the toolkit maps the dialog again as
    // it shows the box.
    CallAfter([this] {
        if (ModalDialogs::Instance().AnyOpen())
            Hide();
    });
}

void MovingFilesDialog::LastModalClosed() {
    Show();
}

void MovingFilesDialog::StopWatching() {
    if (ModalDialogs::Instance().Watcher() == this)
        ModalDialogs::Instance().Watch(nullptr);
}

void MovingFilesDialog::OnClose(wxCloseEvent& event) {
    if (event.CanVeto())
        event.Veto();  // the moves decide when it closes, not the player
}

}  // namespace kv
