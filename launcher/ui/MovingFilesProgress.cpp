/*
 * Sends file-move progress to the single moving-files dialog: it updates the one the slot holds,
 * or makes and shows a new one, and Close dismisses whichever is open.
 */
#include "launcher/ui/MovingFilesProgress.h"

#include "launcher/ui/DialogPlacement.h"

namespace kv {

void MovingFilesProgress::Show(uint32_t finished, uint32_t total) {
    if (MovingFilesDialog* open = services.slot.Current()) {
        open->SetProgress(finished, total);
        return;
    }
    auto* dialog = new MovingFilesDialog(services.placement.Parent(), services, finished, total);
    dialog->Reveal();
}

void MovingFilesProgress::Close() {
    if (MovingFilesDialog* open = services.slot.Current())
        open->Dismiss();
}

}  // namespace kv
