#pragma once
#include <cstdint>

#include <wx/dialog.h>
#include <wx/gdicmn.h>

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
    // A message box is about to open centred on boxCentre: the dialog, which
    // stays on top, moves out of its way so the box's text can be read.
    void StepAside(const wxPoint& boxCentre);

    // Where the UI library opens a centred box with this parent: on the
    // parent while it is shown, else on the screen of the pointer's display.
    static wxPoint BoxCentre(const wxWindow* parent);
    // How far from a box's centre the dialog keeps: half of the tallest box
    // the launcher shows (its text is at most 1023 bytes), and a gap.
    static constexpr int kBoxClearance = 320;
    // Where a dialog of this rectangle goes so that nothing of it lies within
    // clearance above or below centre: below that band when the work area has
    // room there, else above it, else at the work area's nearer edge; its x
    // stays. Pure, for tests.
    static wxRect Aside(const wxRect& dialog, const wxPoint& centre, const wxRect& workArea, int clearance);

private:
    void OnClose(wxCloseEvent& event);

    ClientQuitAnswers& client;
    DialogSlot<MovingFilesDialog>& slot;
    wxGauge* gauge = nullptr;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace kv
