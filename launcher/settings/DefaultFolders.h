#pragma once
#include <cstdint>
#include <string>

namespace kv {

// Where the launcher keeps its data, worked out once per process:
// - DefaultCacheFolder: the data home (${XDG_DATA_HOME:-~/.local/share})
//   joined with "Corvell"; its "launcher" folder holds "preferences.cfg",
//   "instance.lock", the "update" folder and the install folder.
// - DefaultUserFolder: the config home (${XDG_CONFIG_HOME:-~/.config})
//   joined with "Corvell", the player's settings folder.
// Under Steam both are Steam's install folder of the game. A folder whose
// base cannot be found stays empty (the launcher folder is then the relative
// path "launcher"). Every folder we create is the user's own (0755).

// Steam's install folder of the game; set by the application once Steam has
// started, before anything computes the folders.
void SetSteamInstallFolder(const std::string& folder);

// Fills both folders and creates the cache base on the first call; later
// calls return at once. Safe from any thread.
void ComputeDefaultFolders();
// Both accessors compute the folders first when that has not happened yet.
// The strings never change afterwards.
const std::string& DefaultCacheFolder();
const std::string& DefaultUserFolder();
// DefaultCacheFolder joined with "launcher".
std::string LauncherFolder();

// Bytes free for the caller on the file system of the path's nearest existing
// ancestor; 0 when the system cannot tell.
uint64_t FreeDiskSpace(const std::string& path);

// Forgets the computed folders and the Steam folder, so a test can compute
// them again under another environment.
void ResetDefaultFoldersForTesting();

}  // namespace kv
