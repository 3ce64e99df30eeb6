/*
 * Thin wrappers over stat, lstat, mkdir, unlink, rmdir and rename on path strings. The bool ones
 * return false and leave the errno the call set.
 */
#include "libs/platform/PathEntry.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {

PathKind KindOfMode(mode_t mode) {
    if (S_ISDIR(mode))
        return PathKind::Folder;
    // Anything neither a folder nor a regular file is Other: a device, socket or FIFO, and under
    // lstat a link.
    return S_ISREG(mode) ? PathKind::RegularFile : PathKind::Other;
}

}  // namespace

PathKind KindOfPath(const std::string& path) {
    struct stat info {};
    // stat follows links, so a dangling link is Missing here.
    if (path.empty() || stat(path.c_str(), &info) != 0)
        return PathKind::Missing;
    return KindOfMode(info.st_mode);
}

PathKind KindOfEntry(const std::string& path) {
    struct stat info {};
    if (path.empty() || lstat(path.c_str(), &info) != 0)
        return PathKind::Missing;
    // A link is Other even when its target is a folder.
    return S_ISLNK(info.st_mode) ? PathKind::Other : KindOfMode(info.st_mode);
}

bool DeviceOfPath(const std::string& path, uint64_t& device) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return false;
    device = info.st_dev;
    return true;
}

bool MakeFolder(const std::string& path, uint32_t permissions) {
    return mkdir(path.c_str(), static_cast<mode_t>(permissions)) == 0;
}

bool RemoveEntry(const std::string& path) {
    return unlink(path.c_str()) == 0;
}

bool RemoveEmptyFolder(const std::string& path) {
    return rmdir(path.c_str()) == 0;
}

bool RenameReplacing(const std::string& source, const std::string& target) {
    return rename(source.c_str(), target.c_str()) == 0;
}

bool RenameNoReplace(const std::string& source, const std::string& target) {
    // With AT_FDCWD, relative paths start from the working directory; RENAME_NOREPLACE makes the
    // kernel refuse an existing target.
    return renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0;
}

}  // namespace kv
