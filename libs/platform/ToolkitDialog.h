#pragma once

namespace kv {

// Answers a message box of the desktop's toolkit that runs modally, as its OK
// button would: the box's own loop then returns. The UI library shows its
// message boxes as the toolkit's own dialogs, which it cannot close itself.
// dialog is the toolkit's dialog (the UI library's native handle of the box).
// False when there is none or no toolkit is loaded in the process. UI thread
// only.
bool AnswerToolkitDialog(void* dialog);

}  // namespace kv
