#pragma once
#include <cstdint>

namespace kv {

// The launcher's own version, and whether the version a configuration document
// offers (ConfigView::LauncherVersion and LauncherSubVersion) is newer.
constexpr int32_t kLauncherVersion = 224;
constexpr int32_t kLauncherSubVersion = 1;
bool IsNewerLauncher(int32_t version, int32_t subVersion);

}  // namespace kv
