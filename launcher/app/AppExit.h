#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "launcher/app/ModalExitGate.h"
#include "launcher/services/LauncherExit.h"
#include "launcher/services/UiThread.h"
#include "launcher/ui/LoopUnwinder.h"

class wxDialog;

namespace kv {

// The one way the launcher ends: every window and dialog destroyed, then the
// main loop left, on the UI thread, never under an open message box of its
// own. Other loops that run then (a folder chooser, a box of the toolkit's)
// are ended first, and the windows go once they have returned. It also keeps
// the exit code.
class AppExit : public LauncherExit {
public:
    // closeWindows destroys every window and dialog that is open (UI thread).
    AppExit(UiThread& ui, std::function<void()> closeWindows);

    void Exit() override;
    void SetExitCode(int32_t code) override { exitCode = code; }
    int32_t ExitCode() const { return exitCode.load(); }
    // The end has been asked for, from any thread (it may still wait for an
    // open box): no further box is shown.
    bool Ending() const { return ending.load(); }

    // Shows a modal box (UI thread); an exit asked for meanwhile waits until
    // it closes. Once the player's session ends, or the windows wait for the
    // loops to end, no box opens: it counts as answered with OK at once.
    int ShowModal(wxDialog& dialog);
    // The player's session ends (UI thread): every open box is answered as
    // its OK button would, so that no box holds back the exit that follows,
    // and no box opens any more.
    void EndSession();

private:
    void ExitNow();

    UiCalls calls;
    std::function<void()> closeWindows;
    ModalExitGate gate;            // UI thread only
    LoopUnwinder unwinder;         // likewise
    std::vector<wxDialog*> boxes;  // open, the innermost last; UI thread only
    bool sessionEnding = false;    // UI thread only
    std::atomic<int32_t> exitCode{0};
    std::atomic<bool> ending{false};
};

}  // namespace kv
