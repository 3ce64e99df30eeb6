/*
 * Works out the launcher's cache and user folders once per process in one mutex-guarded record,
 * with Steam's install folder, when set first, taking the place of both. The accessors compute on
 * demand and hand out references into that record.
 */
#include "launcher/settings/DefaultFolders.h"

#include <mutex>

#include "libs/files/FileSystem.h"
#include "libs/files/Path.h"
#include "libs/platform/DiskSpace.h"
#include "libs/platform/SystemFolders.h"

namespace kv {

namespace {

constexpr const char* kMakerFolder = "Corvell";

struct Folders {
    std::mutex mutex;
    bool computed = false;
    std::string steamInstallFolder;
    std::string cache;
    std::string user;
};

// A function-local static, so the record is built on first use from any thread.
Folders& State() {
    static Folders folders;
    return folders;
}

std::string MakerFolderIn(SystemFolder base) {
    std::string folder = GetSystemFolder(base);
    // A base the system cannot give stays empty instead of becoming the bare relative maker
    // folder.
    if (folder.empty())
        return folder;
    return AppendPath(folder, kMakerFolder);
}

// Creates the cache base with its missing parents. Errors are not reported
// here: what the launcher then creates below it fails in its turn.
void EnsureCacheFolder(const std::string& cacheFolder) {
    if (!cacheFolder.empty() && !PathExists(cacheFolder))
        CreateDirectories(cacheFolder);
}

}  // namespace

void SetSteamInstallFolder(const std::string& folder) {
    Folders& state = State();
    std::lock_guard lock(state.mutex);
    state.steamInstallFolder = folder;
}

void ComputeDefaultFolders() {
    Folders& state = State();
    std::lock_guard lock(state.mutex);
    if (state.computed)
        return;
    state.cache = MakerFolderIn(SystemFolder::CommonAppData);
    state.user = MakerFolderIn(SystemFolder::LocalAppData);
    // Steam's folder wins over both system folders, but only when SetSteamInstallFolder ran before
    // this first computation; a later call changes nothing until a reset.
    if (!state.steamInstallFolder.empty()) {
        state.cache = state.steamInstallFolder;
        state.user = state.steamInstallFolder;
    }
    EnsureCacheFolder(state.cache);
    state.computed = true;
}

const std::string& DefaultCacheFolder() {
    ComputeDefaultFolders();
    return State().cache;
}

const std::string& DefaultUserFolder() {
    ComputeDefaultFolders();
    return State().user;
}

std::string LauncherFolder() {
    return JoinPath(DefaultCacheFolder(), "launcher");
}

uint64_t FreeDiskSpace(const std::string& path) {
    uint64_t bytes = 0;
    // Asking the nearest existing ancestor lets a folder not yet created still get a figure; a
    // failed query gives 0, the same as a full disk.
    return FreeBytesForCaller(NearestExistingPath(path), bytes) ? bytes : 0;
}

void ResetDefaultFoldersForTesting() {
    Folders& state = State();
    std::lock_guard lock(state.mutex);
    state.computed = false;
    state.steamInstallFolder.clear();
    state.cache.clear();
    state.user.clear();
}

}  // namespace kv
