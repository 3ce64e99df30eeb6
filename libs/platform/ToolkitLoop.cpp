#include "libs/platform/ToolkitLoop.h"

#include <dlfcn.h>

namespace kv {

int ToolkitLoopDepth() {
    // GLib comes with the UI library, not with this layer: it is looked up
    // among the libraries the process has loaded.
    using Depth = int (*)();
    static const auto depth = reinterpret_cast<Depth>(dlsym(RTLD_DEFAULT, "g_main_depth"));
    return depth != nullptr ? depth() : 0;
}

}  // namespace kv
