/*
 * Free space is what statvfs reports: blocks available to unprivileged users times the fragment
 * size.
 */
#include "libs/platform/DiskSpace.h"

#include <sys/statvfs.h>

namespace kv {

bool FreeBytesForCaller(const std::string& path, uint64_t& bytes) {
    struct statvfs info {};
    if (statvfs(path.c_str(), &info) != 0)
        return false;
    bytes = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
    return true;
}

}  // namespace kv
