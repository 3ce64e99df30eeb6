#include "libs/platform/ByteLock.h"

#include <fcntl.h>
#include <sys/stat.h>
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

int HoldByteLock(int descriptor, const std::string& path, off_t offset) {
    if (!TryLockByte(descriptor, offset))
        return -1;
    struct stat held {
    }, named{};
    if (fstat(descriptor, &held) != 0 || lstat(path.c_str(), &named) != 0 || held.st_dev != named.st_dev ||
        held.st_ino != named.st_ino) {
        UnlockByte(descriptor, offset);
        return -1;
    }
    return fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
}

bool RemoveUnlockedFile(int folderDescriptor, const std::string& name, off_t offset) {
    const int file = openat(folderDescriptor, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (file < 0)
        return false;
    struct stat info {};
    const bool removed = fstat(file, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
                         TryLockByte(file, offset) && unlinkat(folderDescriptor, name.c_str(), 0) == 0;
    close(file);
    return removed;
}

}  // namespace kv
