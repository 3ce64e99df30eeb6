#pragma once
#include <wx/timer.h>

#include "launcher/ui/ModalDialogs.h"

class wxDialog;

namespace kv {

class DialogPlacement;

// Keeps a modeless dialog of the launcher off the open message boxes. A box
// holds every input of the process until it is answered (the toolkit's modal
// grab), so a dialog over it would hide the one window that can be used: the
// dialog opens beside an open box instead, and stands aside when a box opens
// over it. It takes input once the box is answered. A member of the dialog it
// moves; UI thread.
class BoxClearance : private ModalDialogWatcher {
public:
    BoxClearance(wxDialog& dialog, const DialogPlacement& placement);
    ~BoxClearance() override;
    BoxClearance(const BoxClearance&) = delete;
    BoxClearance& operator=(const BoxClearance&) = delete;

    // Shows the dialog, never over an open box.
    void Show();
    // No box moves the dialog any more (it is going).
    void Stop();

private:
    void ModalOpens(wxDialog& box) override;
    void LastModalClosed() override;
    // Looks after the open boxes until the last has closed: the toolkit, or
    // the window manager, places a box only as it shows it, and the player
    // may move it.
    void WatchBoxes();
    // While the dialog is shown: moves it off the open boxes it covers.
    void StandClear();
    void MoveOffBoxes();

    // How often the open boxes are looked at.
    static constexpr int kWatchMs = 100;

    wxDialog& dialog;
    const DialogPlacement& placement;
    wxTimer watch;
    bool stopped = false;
};

}  // namespace kv
