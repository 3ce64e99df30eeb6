#pragma once
#include <wx/dialog.h>

#include "launcher/ui/BoxClearance.h"
#include "launcher/ui/DialogControlIds.h"
#include "launcher/ui/DialogSlot.h"

namespace kv {

class ClientQuitAnswers;
class ConfigView;
class DialogPlacement;
class PreferencesWriter;

// Asks the player whether to quit while the client says quitting needs
// confirmation. Yes asks the client to close; No, the close box and Escape
// leave everything running; either way the client learns that the dialog has
// closed. A check box switches the question off for good. Modeless; at most
// one is open.
class ConfirmQuitDialog : public wxDialog {
public:
    static constexpr int kYesId = kYesButtonId;
    static constexpr int kNoId = kNoButtonId;  // also the close box
    static constexpr int kNeverAskId = kNeverAskBoxId;

    // What the dialog needs; everything referred to outlives it.
    struct Services {
        const ConfigView& config;
        PreferencesWriter& preferences;  // "confirm_quit" and the built-in texts
        DialogPlacement& placement;
        ClientQuitAnswers& client;
        DialogSlot<ConfirmQuitDialog>& slot;  // held while it is open
    };

    // Opens the dialog without waiting (UI thread), unless one is open already.
    static void Open(const Services& services);

    ConfirmQuitDialog(wxWindow* parent, const Services& services);
    ~ConfirmQuitDialog() override;

    // Shows the dialog, never over an open message box.
    void Reveal() { clearance.Show(); }

private:
    void OnShow(wxShowEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnButton(wxCommandEvent& event);
    void OnNeverAsk(wxCommandEvent& event);

    const Services services;
    BoxClearance clearance;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace kv
