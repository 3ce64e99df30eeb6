#pragma once
#include <cstdint>

#include <wx/dialog.h>
#include <wx/timer.h>

#include "launcher/ui/DialogSlot.h"
#include "launcher/ui/ModalDialogs.h"

class wxGauge;

namespace kv {

class ClientQuitAnswers;
class ConfigView;
class DialogPlacement;

// Shows how far the client's file moves are: a line of text and a bar. The
// player cannot close it; it closes when the moves are complete. At most one
// is open.
class MovingFilesDialog : public wxDialog, private ModalDialogWatcher {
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
    void FirstModalOpens(wxDialog& box) override;
    void LastModalClosed() override;
    void StopWatching();
    // Looks after the open boxes until the last has closed: the toolkit, or
    // the window manager, places a box only as it shows it, and the player
    // may move it.
    void WatchBoxes();
    // Moves the dialog off the open boxes it covers.
    void StandClear();

    // How often the open boxes are looked at.
    static constexpr int kClearWatchMs = 100;

    ClientQuitAnswers& client;
    DialogPlacement& placement;
    DialogSlot<MovingFilesDialog>& slot;
    wxGauge* gauge = nullptr;
    wxTimer clearWatch;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace kv
