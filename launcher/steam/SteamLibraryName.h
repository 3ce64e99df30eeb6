#pragma once

namespace kv {

// Steam's library file, looked for in the launcher's own folder and copied
// beside the game client under Steam.
inline constexpr const char* kSteamLibraryName = "libsteam_api.so";

}  // namespace kv
