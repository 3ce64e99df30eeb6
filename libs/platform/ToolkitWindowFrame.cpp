#include "libs/platform/ToolkitWindowFrame.h"

#include <dlfcn.h>

namespace kv {

std::optional<ScreenRectangle> ToolkitWindowFrame(void* widget) {
    // GTK and GDK come with the UI library, not with this layer: they are
    // looked up among the libraries the process has loaded. GDK's rectangle
    // has the layout of ScreenRectangle.
    using WindowOf = void* (*)(void* widget);
    using IsVisible = int (*)(void* window);
    using FrameOf = void (*)(void* window, ScreenRectangle* frame);
    const auto windowOf = reinterpret_cast<WindowOf>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    const auto isVisible = reinterpret_cast<IsVisible>(dlsym(RTLD_DEFAULT, "gdk_window_is_visible"));
    const auto frameOf = reinterpret_cast<FrameOf>(dlsym(RTLD_DEFAULT, "gdk_window_get_frame_extents"));
    if (widget == nullptr || windowOf == nullptr || isVisible == nullptr || frameOf == nullptr)
        return std::nullopt;
    void* const window = windowOf(widget);
    if (window == nullptr || !isVisible(window))
        return std::nullopt;  // not mapped yet, or no longer
    ScreenRectangle frame;
    frameOf(window, &frame);
    if (frame.width <= 0 || frame.height <= 0)
        return std::nullopt;
    return frame;
}

}  // namespace kv
