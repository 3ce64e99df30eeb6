#include "launcher/ui/MovingFilesDialog.h"

#include "launcher/config/ConfigView.h"
#include "launcher/services/ClientQuitAnswers.h"
#include "launcher/ui/DialogPlacement.h"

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
      slot(services.slot),
      clearance(*this, services.placement) {
    slot.Hold(*this);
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
    clearance.Stop();
    slot.Release(*this);
    client.SendQuitAnswer(0);
}

void MovingFilesDialog::Dismiss() {
    clearance.Stop();     // no box moves it any more
    slot.Release(*this);  // a new batch opens a new one
    Destroy();
}

void MovingFilesDialog::SetProgress(uint32_t finished, uint32_t total) {
    // The bar needs a range of at least 1; a batch without moves shows it empty.
    gauge->SetRange(std::max(GaugeValue(total), 1));
    gauge->SetValue(std::min(GaugeValue(finished), gauge->GetRange()));
}

void MovingFilesDialog::Reveal() {
    clearance.Show();
}

void MovingFilesDialog::OnClose(wxCloseEvent& event) {
    if (event.CanVeto())
        event.Veto();  // the moves decide when it closes, not the player
}

}  // namespace kv
