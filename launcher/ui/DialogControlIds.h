#pragma once
#include <wx/defs.h>

namespace kv {

// Window ids that more than one of the launcher's dialogs gives its controls.
inline constexpr int kYesButtonId = wxID_YES;  // 5103
inline constexpr int kNoButtonId = wxID_NO;    // 5104, also Escape
inline constexpr int kNeverAskBoxId = 5114;    // the check box that stops the question for good
inline constexpr int kMessageHtmlId = 1009;    // the pane that shows the message

}  // namespace kv
