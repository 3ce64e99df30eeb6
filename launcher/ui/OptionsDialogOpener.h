#pragma once
#include <functional>

#include "launcher/services/UiThread.h"
#include "launcher/ui/OptionsDialog.h"

namespace kv {

// Opens the options dialog when the player or the client asks for it (UI
// thread). The dialog names the graphics check's recommendation, which the
// launch has long before as a rule; a request can come first only once a fatal
// error has ended the launch before or during its check. Then the check is run,
// or awaited, off the UI thread, so the windows keep answering however long the
// graphics probe takes, and the dialog opens once the check has ended, unless
// the launcher's end has begun by then. A request while one waits adds nothing,
// as one does while the dialog is open.
class OptionsDialogOpener {
public:
    // endBegun: whether the launcher's end has begun (UI thread).
    OptionsDialogOpener(UiThread& ui, std::function<bool()> endBegun);
    OptionsDialogOpener(const OptionsDialogOpener&) = delete;
    OptionsDialogOpener& operator=(const OptionsDialogOpener&) = delete;

    void Open(const OptionsDialog::Services& services);
    // A request waits for the graphics check.
    bool Waiting() const { return waiting; }

private:
    // The check has ended: the dialog opens as if asked for now.
    void OpenChecked(const OptionsDialog::Services& services);

    UiCalls calls;
    std::function<bool()> endBegun;
    bool waiting = false;
};

}  // namespace kv
