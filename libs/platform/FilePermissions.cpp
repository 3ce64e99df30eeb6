/*
 * Adds execute bits wherever read bits are, and judges from the mode bits alone whether this
 * process may run a file. The judgment picks the owner's, group's or others' bit by this process's
 * effective user and groups. AllowExecuteWhereReadable falls back on that judgment when chmod is
 * refused, using the mode read before the attempt.
 */
#include "libs/platform/FilePermissions.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace kv {

namespace {

bool InOwnGroups(gid_t group) {
    if (group == getegid())
        return true;
    // With a zero size getgroups only counts the supplementary groups; a failure (-1) or no groups
    // leaves the list empty and the loop unrun.
    const int count = getgroups(0, nullptr);
    std::vector<gid_t> groups(count > 0 ? static_cast<size_t>(count) : 0);
    const int listed = count > 0 ? getgroups(count, groups.data()) : 0;
    for (int i = 0; i < listed; ++i)
        if (groups[static_cast<size_t>(i)] == group)
            return true;
    return false;
}

// The execute bit that counts for this process: the owner's, the group's or
// the others'; for the superuser any of them.
bool ModeLetsCallerRun(const struct stat& status) {
    const uid_t user = geteuid();
    if (user == 0)
        return (status.st_mode & 0111) != 0;
    if (status.st_uid == user)
        return (status.st_mode & 0100) != 0;
    if (InOwnGroups(status.st_gid))
        return (status.st_mode & 0010) != 0;
    return (status.st_mode & 0001) != 0;
}

}  // namespace

int AllowExecuteWhereReadable(const std::string& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return errno;
    const mode_t mode = status.st_mode & 07777;
    // Each read bit shifted right by two lands on the execute bit of its own class: 0644 gives
    // 0644 | 0111 = 0755, and 0640 gives 0750.
    const mode_t wanted = mode | ((mode & 0444) >> 2);
    if (wanted != mode && chmod(path.c_str(), wanted) != 0) {
        const int refused = errno;
        // status still holds the mode the refused chmod left unchanged.
        return ModeLetsCallerRun(status) ? 0 : refused;
    }
    return 0;
}

bool ExecutableByCaller(int descriptor) {
    struct stat status;
    return fstat(descriptor, &status) == 0 && ModeLetsCallerRun(status);
}

}  // namespace kv
