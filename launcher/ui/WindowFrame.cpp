#include "launcher/ui/WindowFrame.h"

#include <wx/dynlib.h>
#include <wx/window.h>

namespace kv {

namespace {

// The toolkit's rectangle, as its drawing layer lays it out.
struct ToolkitRectangle {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The three calls of the toolkit the question needs, looked up in its
// libraries, which the UI library has loaded already. The toolkit's headers
// are not needed for three calls whose form its stable series keeps.
class ToolkitCalls {
public:
    ToolkitCalls()
        : widgets("libgtk-3.so.0", wxDL_DEFAULT | wxDL_QUIET), drawing("libgdk-3.so.0", wxDL_DEFAULT | wxDL_QUIET) {
        if (widgets.IsLoaded() && drawing.IsLoaded()) {
            windowOf = reinterpret_cast<WindowOf>(widgets.GetSymbol("gtk_widget_get_window"));
            isVisible = reinterpret_cast<IsVisible>(drawing.GetSymbol("gdk_window_is_visible"));
            frameOf = reinterpret_cast<FrameOf>(drawing.GetSymbol("gdk_window_get_frame_extents"));
        }
    }

    std::optional<wxRect> Frame(void* widget) const {
        if (!widget || !windowOf || !isVisible || !frameOf)
            return std::nullopt;
        void* window = windowOf(widget);
        if (!window || !isVisible(window))
            return std::nullopt;  // not mapped yet, or no longer
        ToolkitRectangle frame;
        frameOf(window, &frame);
        if (frame.width <= 0 || frame.height <= 0)
            return std::nullopt;
        return wxRect(frame.x, frame.y, frame.width, frame.height);
    }

private:
    using WindowOf = void* (*)(void* widget);
    using IsVisible = int (*)(void* window);
    using FrameOf = void (*)(void* window, ToolkitRectangle* frame);

    wxDynamicLibrary widgets;
    wxDynamicLibrary drawing;
    WindowOf windowOf = nullptr;
    IsVisible isVisible = nullptr;
    FrameOf frameOf = nullptr;
};

}  // namespace

std::optional<wxRect> WindowFrame::Of(const wxWindow& window) {
    static const ToolkitCalls toolkit;
    return toolkit.Frame(window.GetHandle());
}

}  // namespace kv
