#include "libs/platform/ScreenTextDpi.h"

#include <dlfcn.h>

namespace kv {

double ScreenTextDpi() {
    // GDK comes with the UI library, not with this layer: it is looked up
    // among the libraries the process has loaded.
    using DefaultScreen = void* (*)();
    using Resolution = double (*)(void* screen);
    const auto defaultScreen = reinterpret_cast<DefaultScreen>(dlsym(RTLD_DEFAULT, "gdk_screen_get_default"));
    const auto resolution = reinterpret_cast<Resolution>(dlsym(RTLD_DEFAULT, "gdk_screen_get_resolution"));
    if (defaultScreen == nullptr || resolution == nullptr)
        return 0;
    void* const screen = defaultScreen();
    if (screen == nullptr)
        return 0;
    const double dpi = resolution(screen);
    return dpi > 0 ? dpi : 0;
}

}  // namespace kv
