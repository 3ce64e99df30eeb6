/*
 * A higher version wins; equal versions are decided by sub-version.
 */
#include "launcher/config/LauncherVersion.h"

namespace kv {

bool IsNewerLauncher(int32_t version, int32_t subVersion) {
    return version > kLauncherVersion || (version == kLauncherVersion && subVersion > kLauncherSubVersion);
}

}  // namespace kv
