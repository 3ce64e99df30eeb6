#include "libs/platform/SocketOwnerLock.h"

#include "libs/platform/ByteLock.h"
#include "libs/platform/FileDescriptor.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string_view>
#include <thread>

namespace kv {

namespace {

constexpr off_t kOwnerByte = 0;
constexpr std::string_view kLockSuffix = ".lock";
// A remover holds the lock only while it removes two files.
constexpr std::chrono::milliseconds kRemoverWait{1000};
constexpr std::chrono::milliseconds kRetryPause{10};

// The lock file, made when missing; -1 when it cannot be opened (a link or a
// folder in its place, say).
int OpenLockFile(const std::string& path) {
    return open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
}

bool IsPlainFile(int descriptor) {
    struct stat info {};
    return fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
}

bool RemoveSocketFile(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && unlink(path.c_str()) == 0;
}

}  // namespace

void SocketOwnerLock::Release() {
    if (descriptor < 0)
        return;
    // Only a process holding the lock removes or replaces the file, so the
    // name is still ours here.
    if (PathNamesDescriptor(path, descriptor))
        unlink(path.c_str());
    close(descriptor);
    descriptor = -1;
    path.clear();
}

int SocketOwnerLock::Take(const std::string& lockPath) {
    const auto deadline = std::chrono::steady_clock::now() + kRemoverWait;
    for (;;) {
        const int file = OpenLockFile(lockPath);
        if (file < 0)
            return errno;
        if (!IsPlainFile(file)) {
            close(file);
            return EEXIST;
        }
        if (TryLockByte(file, kOwnerByte)) {
            if (PathNamesDescriptor(lockPath, file)) {
                descriptor = file;
                path = lockPath;
                return 0;
            }
            close(file);  // removed by the remover before us: made anew at once
        } else {
            const int error = errno;
            close(file);
            if (error != EAGAIN && error != EACCES)
                return 0;  // the system cannot lock files here
            std::this_thread::sleep_for(kRetryPause);
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return EADDRINUSE;
    }
}

size_t SocketOwnerLock::RemoveIfAbandoned(const std::string& lockPath, const std::vector<std::string>& socketPaths) {
    const int file = OpenLockFile(lockPath);
    if (file < 0)
        return 0;
    size_t removed = 0;
    if (IsPlainFile(file) && TryLockByte(file, kOwnerByte) && PathNamesDescriptor(lockPath, file)) {
        for (const std::string& socketPath : socketPaths)
            removed += RemoveSocketFile(socketPath) ? 1 : 0;
        // Last: while the name is still this file, no owner can take it and
        // bind new sockets that the lines above would remove.
        unlink(lockPath.c_str());
    }
    close(file);
    return removed;
}

std::vector<std::string> SocketOwnerLock::Stems(const std::string& folder) {
    std::vector<std::string> stems;
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr)
        return stems;
    while (const dirent* entry = readdir(listing)) {
        const std::string_view name = entry->d_name;
        struct stat info {};
        if (name.size() > kLockSuffix.size() && name.ends_with(kLockSuffix) &&
            fstatat(dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            stems.emplace_back(name.substr(0, name.size() - kLockSuffix.size()));
    }
    closedir(listing);
    return stems;
}

}  // namespace kv
