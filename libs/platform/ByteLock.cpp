/*
 * Takes, tests and frees exclusive one-byte locks through open-file-description fcntl locks, and
 * builds two uses on them. LockByte sorts a failed attempt into busy, unsupported or failed by
 * errno, and the other lock calls wrap it. HoldByteLock locks the byte, confirms that the path
 * still names the locked file, and duplicates the descriptor so the lock outlives the caller's
 * descriptor. RemoveUnlockedFile unlinks a file only when it can take that lock itself, or, where
 * locks are unsupported, once the file has gone unmodified long enough.
 */
#include "libs/platform/ByteLock.h"

#include "libs/platform/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace kv {

namespace {

struct flock OneByte(short type, off_t offset) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = offset;
    lock.l_len = 1;
    lock.l_pid = 0;  // must be 0 for open-file-description locks
    return lock;
}

int Control(int descriptor, int command, struct flock& lock) {
    int result;
    do {
        result = fcntl(descriptor, command, &lock);
    } while (result != 0 && errno == EINTR);
    return result;
}

// True when the file was last modified at least age ago (age zero: always).
bool UnchangedFor(const struct stat& info, std::chrono::seconds age) {
    if (age.count() <= 0)
        return true;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Whole seconds only: with age 60 and now at 1000, a file last modified at 940 or earlier
    // counts, while one at 941 or in the future does not.
    return info.st_mtim.tv_sec <= now.tv_sec - age.count();
}

}  // namespace

ByteLockOutcome LockByte(int descriptor, off_t offset) {
    struct flock lock = OneByte(F_WRLCK, offset);
    if (Control(descriptor, F_OFD_SETLK, lock) == 0)
        return ByteLockOutcome::Locked;
    switch (errno) {
    case EAGAIN:
    case EACCES: return ByteLockOutcome::Busy;
    case ENOLCK:
    case EINVAL:
    case EOPNOTSUPP: return ByteLockOutcome::Unsupported;
    default: return ByteLockOutcome::Failed;
    }
}

bool TryLockByte(int descriptor, off_t offset) {
    return LockByte(descriptor, offset) == ByteLockOutcome::Locked;
}

bool UnlockByte(int descriptor, off_t offset) {
    struct flock lock = OneByte(F_UNLCK, offset);
    return Control(descriptor, F_OFD_SETLK, lock) == 0;
}

bool ByteLockedByOther(int descriptor, off_t offset) {
    struct flock lock = OneByte(F_WRLCK, offset);
    if (Control(descriptor, F_OFD_GETLK, lock) != 0)
        return true;
    return lock.l_type != F_UNLCK;
}

ByteLockHold HoldByteLock(int descriptor, const std::string& path, off_t offset) {
    const ByteLockOutcome outcome = LockByte(descriptor, offset);
    if (outcome != ByteLockOutcome::Locked)
        return {.outcome = outcome, .error = outcome == ByteLockOutcome::Busy ? 0 : errno};
    // The file may have been unlinked between the open and the lock, and a lock on it would guard
    // nothing, so it is given back and the caller sees Busy.
    if (!PathNamesDescriptor(path, descriptor)) {
        UnlockByte(descriptor, offset);
        return {.outcome = ByteLockOutcome::Busy};
    }
    // The duplicate shares the open file description, and with it the lock, until it is closed.
    const int keeper = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (keeper < 0) {
        const int error = errno;
        UnlockByte(descriptor, offset);
        return {.outcome = ByteLockOutcome::Failed, .error = error};
    }
    return {.outcome = ByteLockOutcome::Locked, .descriptor = keeper};
}

bool RemoveUnlockedFile(int folderDescriptor, const std::string& name, off_t offset, LocklessFile lockless) {
    const int file = openat(folderDescriptor, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (file < 0)
        return false;
    struct stat info = {};
    // Only regular files owned by the effective user qualify; O_NOFOLLOW has already refused a
    // symbolic link.
    bool removable = fstat(file, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid();
    if (removable) {
        // Held until the close below, so a writer that tries meanwhile gets Busy, and one that
        // locks after the unlink fails its path check.
        const ByteLockOutcome locked = LockByte(file, offset);
        removable = locked == ByteLockOutcome::Locked ||
                    (locked == ByteLockOutcome::Unsupported && UnchangedFor(info, lockless.unchangedFor));
    }
    const bool removed = removable && unlinkat(folderDescriptor, name.c_str(), 0) == 0;
    close(file);
    return removed;
}

}  // namespace kv
