#pragma once
#include <optional>

namespace kv {

// A rectangle on the screen, in pixels.
struct ScreenRectangle {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Where a top-level window of the desktop's toolkit lies on the screen, the
// window manager's frame included, as the toolkit has it. The UI library keeps
// the geometry of the windows it lays out itself, not that of its native
// message boxes, whose size and place the toolkit decides as it shows them.
// widget is the UI library's native handle of the window. None while the
// window is not on the screen, or when no toolkit is loaded in the process.
// UI thread only.
std::optional<ScreenRectangle> ToolkitWindowFrame(void* widget);

}  // namespace kv
