#include "libs/platform/ByteLock.h"

#include <fcntl.h>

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

}  // namespace

bool TryLockByte(int descriptor, off_t offset) {
    struct flock lock = OneByte(F_WRLCK, offset);
    return Control(descriptor, F_OFD_SETLK, lock) == 0;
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

}  // namespace kv
