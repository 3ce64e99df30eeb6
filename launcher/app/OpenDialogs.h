#pragma once
#include "launcher/ui/ConfirmQuitDialog.h"
#include "launcher/ui/DialogSlot.h"
#include "launcher/ui/GraphicsPromptDialog.h"
#include "launcher/ui/MovingFilesDialog.h"
#include "launcher/ui/OptionsDialog.h"
#include "launcher/ui/UpdateDialog.h"

namespace kv {

// The launcher's dialogs that are open at most once, each in its slot while
// it is open, and their end with the launcher's.
class OpenDialogs {
public:
    DialogSlot<ConfirmQuitDialog> confirmQuit;
    DialogSlot<MovingFilesDialog> movingFiles;
    DialogSlot<OptionsDialog> options;
    DialogSlot<UpdateDialog> update;
    DialogSlot<GraphicsPromptDialog> graphicsPrompt;

    // Closes the moving-files dialog, the options dialog, the update dialog and
    // the graphics-mode prompt, in this order, each only when it is open (UI
    // thread). The confirm-quit dialog goes with its parent, the launcher window.
    void CloseAll();
};

}  // namespace kv
