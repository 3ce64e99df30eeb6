#pragma once

namespace kv {

// Holds back an exit of the launcher while one of its modal message boxes is
// open: destroying the windows and leaving the main loop under an open box
// would pull the box away before the player has read it. The exit then happens
// when the last box closes. UI thread only.
class ModalExitGate {
public:
    void BoxOpened() { ++openBoxes; }
    // True when a held-back exit is due now.
    bool BoxClosed() {
        if (openBoxes > 0)
            --openBoxes;
        if (openBoxes > 0 || !exitHeld)
            return false;
        exitHeld = false;
        return true;
    }
    // True when the exit may happen now; false when it waits for the boxes.
    bool ExitRequested() {
        if (openBoxes == 0)
            return true;
        exitHeld = true;
        return false;
    }

private:
    int openBoxes = 0;
    bool exitHeld = false;
};

}  // namespace kv
