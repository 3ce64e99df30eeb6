#pragma once
#include <cstdint>

#include <wx/dialog.h>

#include "launcher/ui/BoxClearance.h"
#include "launcher/ui/DialogSlot.h"

class wxGauge;

namespace kv {

class ClientQuitAnswers;
class ConfigView;
class DialogPlacement;

// Shows how far the client's file moves are: a line of text and a bar. The
// player cannot close it; it closes when the moves are complete. At most one
// is open.
class MovingFilesDialog : public wxDialog {
public:
    // What the dialog needs; everything referred to outlives it.
    struct Services {
        const ConfigView& config;
        DialogPlacement& placement;
        ClientQuitAnswers& client;            // told when the dialog closes
        DialogSlot<MovingFilesDialog>& slot;  // held while it is open
    };

    MovingFilesDialog(wxWindow* parent, const Services& services, uint32_t finished, uint32_t total);
    ~MovingFilesDialog() override;

    // Closes it once the current events are done; from now on it is no longer
    // the open dialog.
    void Dismiss();
    // The bar shows finished of total moves.
    void SetProgress(uint32_t finished, uint32_t total);
    // Shows the dialog. It stays on top of every window, so while a modal box
    // is open (why a move failed) it moves off the box, and both can be read.
    void Reveal();

private:
    void OnClose(wxCloseEvent& event);

    ClientQuitAnswers& client;
    DialogSlot<MovingFilesDialog>& slot;
    wxGauge* gauge = nullptr;
    BoxClearance clearance;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace kv
