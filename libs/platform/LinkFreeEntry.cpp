/*
 * Opens the folder that holds one named entry without following any symbolic link on the way, and
 * moves such entries without replacing anything. The constructor opens the top folder with
 * O_NOFOLLOW and walks the rest of the relative path with openat2 in beneath-only, no-link mode.
 * Where the kernel lacks openat2, it falls back to a name-by-name walk. The entry's own name is
 * kept apart and never opened. MoveTo renames by descriptor and name; only on EXDEV does it copy a
 * regular file through a hidden temporary in the target folder, then remove the source.
 */
#include "libs/platform/LinkFreeEntry.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <linux/openat2.h>
#include <random>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "libs/platform/FileDescriptor.h"
#include "libs/platform/LinkFreeFolder.h"

namespace kv {

static_assert(kSystemPathLimit == PATH_MAX);

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// openat2 beneath folder with no link anywhere on the way; -1 with errno
// (ENOSYS where the kernel lacks it).
int OpenBeneathWithoutLinks(int folder, const std::string& path) {
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    // RESOLVE_BENEATH refuses any step above folder, ".." included, with EXDEV.
    // RESOLVE_NO_SYMLINKS refuses a link at any step with ELOOP.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    return static_cast<int>(syscall(SYS_openat2, folder, path.c_str(), &how, sizeof how));
}

// Renames without replacing, also where the file system cannot refuse in the
// rename itself (there the target is looked at first).
bool RenameWithoutReplacing(int fromFolder, const char* from, int toFolder, const char* to) {
    if (renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL is taken to mean that the file system cannot honour RENAME_NOREPLACE; any other
    // failure is final.
    if (errno != EINVAL)
        return false;
    struct stat info {};
    // Anything at the target counts as taken and gives EEXIST, even a dangling link, since the
    // stat does not follow it.
    if (fstatat(toFolder, to, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return renameat(fromFolder, from, toFolder, to) == 0;
}

std::string TemporaryName(const std::string& name) {
    // Each thread has one generator, seeded once from random_device, so threads never share its
    // state.
    static thread_local std::mt19937 random{std::random_device{}()};
    char suffix[16];
    // The suffix is a dot and eight hex digits of one draw: a draw of 0x1a2b gives ".00001a2b".
    std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
    // Appended piece by piece: GCC 12 at -O3 reads "." + a temporary as an
    // overlapping copy (a false -Wrestrict).
    std::string temporary = ".";
    // However long the target's name is, the hidden name stays at most 210 bytes: a dot, at most
    // 200 bytes of the name, then the 9-byte suffix.
    temporary.append(name, 0, 200).append(suffix);
    return temporary;
}

}  // namespace

LinkFreeEntry::LinkFreeEntry(const std::string& folder, std::string_view relative) {
    // Trailing slashes are dropped, so "a/b/" names b inside a.
    while (!relative.empty() && relative.back() == '/')
        relative.remove_suffix(1);
    std::string start = folder;
    if (relative.empty()) {
        // The folder itself: its parent as named, its own name not followed.
        while (start.size() > 1 && start.back() == '/')
            start.pop_back();
        const size_t slash = start.rfind('/');
        // A folder with no slash, or "/" alone, has no parent to open, so it fails with EINVAL.
        if (slash == std::string::npos || slash + 1 == start.size()) {
            error = EINVAL;
            return;
        }
        name = start.substr(slash + 1);
        // For "/srv" the parent is "/" and the name is "srv"; for "/srv/data" the parent is
        // "/srv".
        start = slash == 0 ? "/" : start.substr(0, slash);
        // This parent opens as named, with links followed; only the entry's own name is kept
        // apart.
        parent = open(start.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        error = parent < 0 ? errno : 0;
        return;
    }
    // The top folder itself must not be a link; O_NOFOLLOW makes a link fail with ELOOP.
    const int top = open(start.c_str(), kFolderFlags);
    if (top < 0) {
        error = errno;
        return;
    }
    const size_t slash = relative.rfind('/');
    name = std::string(slash == std::string_view::npos ? relative : relative.substr(slash + 1));
    const std::string_view above = slash == std::string_view::npos ? std::string_view() : relative.substr(0, slash);
    // A last name of "." or ".." would leave the walk, so it is refused with EXDEV, as the walk
    // refuses it elsewhere.
    if (name == "." || name == "..") {
        close(top);
        error = EXDEV;
        return;
    }
    // The walk's result lands in parent and error; top is needed only for the walk.
    OpenBeneath(top, above);
    close(top);
}

LinkFreeEntry::~LinkFreeEntry() {
    if (parent >= 0)
        close(parent);
}

bool LinkFreeEntry::OpenBeneath(int folder, std::string_view path) {
    // An empty path means the entry sits in folder itself. The descriptor is duplicated so that
    // this object owns its own copy in parent.
    parent = path.empty() ? fcntl(folder, F_DUPFD_CLOEXEC, 0) : OpenBeneathWithoutLinks(folder, std::string(path));
    // ENOSYS from openat2 switches to the name-by-name walk, which keeps the same rules.
    if (parent < 0 && errno == ENOSYS)
        parent = OpenFolderNameByName(folder, path);  // kernels without openat2
    error = parent < 0 ? errno : 0;
    return parent >= 0;
}

bool LinkFreeEntry::MoveTo(const LinkFreeEntry& target) const {
    if (!IsOpen() || !target.IsOpen()) {
        // The stored error of the side that did not open becomes errno, the source's checked
        // first.
        errno = IsOpen() ? target.error : error;
        return false;
    }
    if (RenameWithoutReplacing(parent, name.c_str(), target.parent, target.name.c_str()))
        return true;
    // Only a refusal across file systems leads to copying; any other rename failure returns as it
    // is.
    return errno == EXDEV && CopyAcross(target);
}

bool LinkFreeEntry::CopyAcross(const LinkFreeEntry& target) const {
    // O_NONBLOCK keeps the open from waiting on a FIFO or device before the regular-file check;
    // O_NOFOLLOW makes a link fail.
    const int input = openat(parent, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (input < 0)
        return false;
    struct stat info {};
    if (fstat(input, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(input);
        errno = EXDEV;  // only a regular file moves to another file system
        return false;
    }
    const std::string temporary = TemporaryName(target.name);
    const int output = openat(target.parent, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              info.st_mode & 07777);
    if (output < 0) {
        close(input);
        return false;
    }
    // The data is synced before the rename puts it under the target's name.
    bool copied = CopyDescriptorBytes(input, output) && fsync(output) == 0;
    // errno is saved before the closes, which may change it.
    int saved = errno;
    close(input);
    close(output);
    if (copied) {
        copied = RenameWithoutReplacing(target.parent, temporary.c_str(), target.parent, target.name.c_str());
        saved = errno;
    }
    if (!copied) {
        // On any failure the temporary is removed and the source stays where it was.
        unlinkat(target.parent, temporary.c_str(), 0);
        errno = saved;
        return false;
    }
    if (unlinkat(parent, name.c_str(), 0) != 0) {
        saved = errno;
        // When the source cannot be removed, the new copy is removed again; errno still tells why
        // the first unlink failed.
        unlinkat(target.parent, target.name.c_str(), 0);  // keep the file in one place only
        errno = saved;
        return false;
    }
    return true;
}

}  // namespace kv
