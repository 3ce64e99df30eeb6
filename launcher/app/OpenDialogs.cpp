/*
 * Ends the single-instance dialogs that are still open when the launcher ends. The moving-files
 * and options dialogs are dismissed; the update dialog and the graphics prompt are destroyed.
 */
#include "launcher/app/OpenDialogs.h"

namespace kv {

void OpenDialogs::CloseAll() {
    if (MovingFilesDialog* moving = movingFiles.Current())
        moving->Dismiss();
    if (OptionsDialog* open = options.Current())
        open->Dismiss();
    if (UpdateDialog* open = update.Current())
        open->Destroy();
    if (GraphicsPromptDialog* prompt = graphicsPrompt.Current())
        prompt->Destroy();
}

}  // namespace kv
