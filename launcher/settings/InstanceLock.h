#pragma once
#include <cstdint>
#include <string>

#include "libs/files/File.h"

namespace kv {

// Lets up to sixteen launchers on one machine tell each other apart: each
// holds a lock on one byte of "instance.lock" (slot i is byte 256 + i), and
// the byte's number is its instance slot. The lock belongs to the open file
// description, so only this process holds it (a child it starts inherits no
// descriptor of ours), and it goes when the process ends. The file's content
// is never read, written or truncated.
class InstanceLock {
public:
    static constexpr int32_t kSlotCount = 16;
    static constexpr off_t kFirstSlotByte = 256;

    // With an empty path the lock file is InstanceLockPath().
    explicit InstanceLock(std::string lockPath = {});

    // Under Steam every launcher has slot 0 and no lock file is opened.
    void SetSteamMode(bool steam) { steamMode = steam; }
    // Takes the first free slot and keeps it for the life of the object (the
    // process); gives the slot, or -1 when the file cannot be opened or
    // created or every slot is held by another launcher. On a file system
    // without locks it gives slot 0 and holds nothing: other launchers cannot
    // be told apart there, and OtherInstanceRunning then says yes.
    int32_t AcquireSlot();
    int32_t OwnSlot() const { return ownSlot; }
    // After an AcquireSlot that gave -1: true when the lock file could not be
    // opened or created (then the path and the system's error tell why), false
    // when every slot is held.
    bool OpenFailed() const { return openFailed; }
    const std::string& FailedPath() const { return failedPath; }
    const ErrorPair& OpenError() const { return openError; }
    // True when another launcher holds a slot; takes no lock to find out.
    bool OtherInstanceRunning() const;

private:
    std::string lockPath;
    File lockFile;
    int32_t ownSlot = -1;
    bool steamMode = false;
    bool openFailed = false;
    std::string failedPath;
    ErrorPair openError;
};

// The launcher folder's "instance.lock", creating the folder on the way.
std::string InstanceLockPath();
// The process's own lock, held until the process ends.
InstanceLock& ProcessInstanceLock();
// ProcessInstanceLock().AcquireSlot() and .OtherInstanceRunning().
int32_t AcquireInstanceSlot();
bool OtherInstanceRunning();

}  // namespace kv
