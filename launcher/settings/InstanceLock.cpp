#include "launcher/settings/InstanceLock.h"

#include <cerrno>
#include <utility>

#include "launcher/settings/DefaultFolders.h"
#include "libs/files/FileSystem.h"
#include "libs/files/Path.h"
#include "libs/platform/ByteLock.h"

namespace kv {

InstanceLock::InstanceLock(std::string lockPath) : lockPath(std::move(lockPath)) {}

int32_t InstanceLock::AcquireSlot() {
    if (ownSlot >= 0)
        return ownSlot;
    if (steamMode) {
        ownSlot = 0;
        return ownSlot;
    }
    std::string path = lockPath.empty() ? InstanceLockPath() : lockPath;
    ErrorPair pair;
    lockFile = File(path, kOpenReadWrite, &pair);
    if (!lockFile.IsOpen() && pair.code == ENOENT)
        lockFile = File(path, kOpenReOpen, &pair);  // creates a missing file, never truncates one
    if (!lockFile.IsOpen()) {
        openFailed = true;
        failedPath = path;
        openError = pair;
        return ownSlot;
    }
    for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        const ByteLockOutcome outcome = LockByte(lockFile.descriptor, kFirstSlotByte + slot);
        if (outcome == ByteLockOutcome::Locked) {
            ownSlot = slot;
            break;
        }
        // A folder without locks (a network home without a lock manager)
        // would read as every slot held, and the launcher would never start:
        // it runs as the first instead, holding nothing.
        if (outcome == ByteLockOutcome::Unsupported) {
            ownSlot = 0;
            break;
        }
    }
    return ownSlot;
}

bool InstanceLock::OtherInstanceRunning() const {
    if (steamMode || !lockFile.IsOpen())
        return false;
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        if (slot != ownSlot && ByteLockedByOther(lockFile.descriptor, kFirstSlotByte + slot))
            return true;
    return false;
}

std::string InstanceLockPath() {
    std::string folder = LauncherFolder();
    CreateDirectories(folder);
    return AppendPath(folder, "instance.lock");
}

InstanceLock& ProcessInstanceLock() {
    static InstanceLock lock;
    return lock;
}

int32_t AcquireInstanceSlot() {
    return ProcessInstanceLock().AcquireSlot();
}

bool OtherInstanceRunning() {
    return ProcessInstanceLock().OtherInstanceRunning();
}

}  // namespace kv
