#pragma once
#include <sys/types.h>

#include <chrono>
#include <string>

namespace kv {

// Exclusive locks of single bytes of a file, owned by the open file
// description (fcntl F_OFD_SETLK): another description, in this process or
// another, cannot lock the same byte; the lock goes when the description is
// closed or the process ends. A lock may lie beyond the end of the file.

// How a lock without waiting ended.
enum class ByteLockOutcome {
    Locked,
    Busy,         // another description holds the byte
    Unsupported,  // the file system has no such locks (a network folder without a
                  // lock manager, ENOLCK; a FUSE folder without them, EINVAL or
                  // EOPNOTSUPP): nothing keeps anyone from the byte there
    Failed,       // any other error (errno)
};

// Locks the byte without waiting.
ByteLockOutcome LockByte(int descriptor, off_t offset);
// The same, true only when locked.
bool TryLockByte(int descriptor, off_t offset);
// Frees a byte this description holds.
bool UnlockByte(int descriptor, off_t offset);
// True when another open file description holds the byte (or the test fails);
// takes no lock, so it never keeps anyone from locking.
bool ByteLockedByOther(int descriptor, off_t offset);

struct ByteLockHold {
    ByteLockOutcome outcome = ByteLockOutcome::Failed;
    int descriptor = -1;  // keeps the lock (Locked only)
    int error = 0;        // errno (Unsupported and Failed)
};

// Locks the byte of the file open at descriptor, and keeps the lock as long
// as the given descriptor (a duplicate of the same description) stays open,
// whether or not descriptor is closed first. Busy, with no lock taken, also
// when path no longer names that file (someone removed it before the lock
// was taken).
ByteLockHold HoldByteLock(int descriptor, const std::string& path, off_t offset);

// What a clean-up does with a file whose lock it cannot test, on a file
// system without locks: it removes the file only once nothing has modified
// it for unchangedFor (zero: at once, however recent it is), since a writer
// at work changes its file often; a file modified in the future (a clock
// set back) is not unchanged.
struct LocklessFile {
    std::chrono::seconds unchangedFor{0};
};

// Removes the regular file name in the folder open at folderDescriptor unless
// another description holds its byte at offset: the file is locked first, so
// a writer that holds it, or takes it while this runs, keeps its file. Links
// are not followed, and a file of another user (which this process cannot
// have made) is left. Where the file system has no locks, lockless tells. True
// when the file went.
bool RemoveUnlockedFile(int folderDescriptor, const std::string& name, off_t offset, LocklessFile lockless);

}  // namespace kv
