/*
 * Builds and answers the quit confirmation dialog. Open creates one only when the slot holds none.
 * The constructor takes the slot, lays out the question, the Yes and No buttons and the never-ask
 * box, then places the dialog; the destructor frees the slot. A button press destroys the dialog
 * and sends the client a quit answer of 0, followed by a close request on Yes. Hiding the dialog
 * also sends an answer, and the check box writes the preference at once.
 */
#include "launcher/ui/ConfirmQuitDialog.h"

#include "launcher/config/ConfigView.h"
#include "launcher/services/ClientQuitAnswers.h"
#include "launcher/settings/BuiltinText.h"
#include "launcher/settings/PreferencesWriter.h"
#include "launcher/ui/DialogPlacement.h"

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace kv {

// clang-format off
wxBEGIN_EVENT_TABLE(ConfirmQuitDialog, wxDialog)
    EVT_SHOW(ConfirmQuitDialog::OnShow)
    EVT_CLOSE(ConfirmQuitDialog::OnClose)
    EVT_BUTTON(ConfirmQuitDialog::kYesId, ConfirmQuitDialog::OnButton)
    EVT_BUTTON(ConfirmQuitDialog::kNoId, ConfirmQuitDialog::OnButton)
    EVT_CHECKBOX(ConfirmQuitDialog::kNeverAskId, ConfirmQuitDialog::OnNeverAsk)
wxEND_EVENT_TABLE();
// clang-format on

void ConfirmQuitDialog::Open(const Services& services) {
    // While the slot holds a dialog, a further request does nothing, so at most one is open.
    if (services.slot.Current())
        return;
    // The dialog is created with new and left to the UI library's window lifetime; it ends through
    // Destroy.
    auto* dialog = new ConfirmQuitDialog(services.placement.Parent(), services);
    dialog->Reveal();
}

ConfirmQuitDialog::ConfirmQuitDialog(wxWindow* parent, const Services& services)
    : wxDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxSTAY_ON_TOP | wxFRAME_FLOAT_ON_PARENT, "dialog"),
      services(services),
      clearance(*this, services.placement) {
    services.slot.Hold(*this);
    const ConfigView& config = services.config;
    // There is one column, and the growable row and column let the message take the space the
    // dialog gets.
    auto* outer = new wxFlexGridSizer(1, 0, 0);
    outer->AddGrowableRow(0);
    outer->AddGrowableCol(0);
    SetSizer(outer);
    SetTitle(config.MessageString("message"));

    auto* text = new wxStaticText(this, wxID_ANY, config.MessageString("zel_confirm_quit"), wxDefaultPosition,
                                  wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL, "staticText");
    outer->Add(text, 1, wxEXPAND | wxALL, 8);

    // wxNO_DEFAULT makes No the default button.
    outer->Add(CreateStdDialogButtonSizer(wxYES | wxNO | wxNO_DEFAULT), 1, wxALIGN_RIGHT | wxALL, 3);
    // The standard labels are replaced with the preferences' built-in texts; a button that is not
    // found keeps its label.
    if (wxWindow* yes = FindWindow(kYesId))
        yes->SetLabel(wxString::FromUTF8(services.preferences.Text(BuiltinTextId::Yes)));
    if (wxWindow* no = FindWindow(kNoId))
        no->SetLabel(wxString::FromUTF8(services.preferences.Text(BuiltinTextId::No)));

    auto* row = new wxGridSizer(2, 0, 0);
    outer->Add(row, 1, wxEXPAND | wxALL, 8);
    auto* check = new wxCheckBox(this, kNeverAskId, config.MessageString("zel_never_ask"), wxDefaultPosition,
                                 wxDefaultSize, 0, wxDefaultValidator, "check");
    row->Add(check, 1, wxALIGN_BOTTOM, 0);

    // The escape id routes Escape and the close box to No.
    SetAffirmativeId(kYesId);
    SetEscapeId(kNoId);
    Fit();
    // The dialog is placed after Fit, so the placement works with its final size.
    services.placement.Place(*this);
}

ConfirmQuitDialog::~ConfirmQuitDialog() {
    services.slot.Release(*this);
}

void ConfirmQuitDialog::OnShow(wxShowEvent& event) {
    // When the dialog is shown it is brought to the front.
    if (event.IsShown())
        Raise();
    else
        services.client.SendQuitAnswer(0);  // the client learns the dialog has closed
}

void ConfirmQuitDialog::OnClose(wxCloseEvent& event) {
    // The default handling presses the escape button: closing answers No.
    SetReturnCode(kNoId);
    event.Skip();
}

void ConfirmQuitDialog::OnButton(wxCommandEvent& event) {
    const int id = event.GetId();
    // The pressed button's id becomes the return code.
    SetReturnCode(id);
    // The client is held in a local before Destroy, so the calls after it never read the dialog's
    // members.
    ClientQuitAnswers& client = services.client;
    Destroy();  // hides it at once unless it is the last window, which reports the answer too
    client.SendQuitAnswer(0);
    // Only Yes asks the client to close; No leaves it running once the answer is sent.
    if (id == kYesId)
        client.RequestClientClose();
}

// A checked box means never ask, so the stored value is its negation: checking it stores false.
void ConfirmQuitDialog::OnNeverAsk(wxCommandEvent& event) {
    // Stored at once, whatever the player answers afterwards.
    services.preferences.SetConfirmQuit(!event.IsChecked());
}

}  // namespace kv
