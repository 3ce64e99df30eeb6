/*
 * Sets GDK_GL to "disable" only when it is unset, and removes it only when it was set here.
 */
#include "libs/platform/ToolkitGl.h"

#include <cstdlib>

namespace kv {

namespace {

constexpr const char* kGdkGl = "GDK_GL";

}  // namespace

bool SwitchOffToolkitGl() {
    if (std::getenv(kGdkGl) != nullptr)
        return false;
    return ::setenv(kGdkGl, "disable", 0) == 0;
}

void RestoreToolkitGlSetting(bool switchedOff) {
    if (switchedOff)
        ::unsetenv(kGdkGl);
}

}  // namespace kv
