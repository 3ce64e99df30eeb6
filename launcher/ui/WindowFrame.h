#pragma once
#include <optional>

#include <wx/gdicmn.h>

class wxWindow;

namespace kv {

// Where a top-level window lies on the screen, the window manager's frame
// included, as the toolkit has it. The UI library keeps the geometry of the
// windows it lays out itself, not that of its native message boxes, whose
// size and place the toolkit decides as it shows them.
class WindowFrame {
public:
    // UI thread. None while the window is not on the screen, or when the
    // toolkit cannot tell.
    static std::optional<wxRect> Of(const wxWindow& window);
};

}  // namespace kv
