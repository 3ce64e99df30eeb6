/*
 * Walks a relative path one folder at a time with O_NOFOLLOW, then lists names and removes regular
 * files in the folder reached, always by descriptor. OpenFolderNameByName is that walk, and
 * LinkFreeEntry also uses it as its fallback. The LinkFreeFolder constructor runs the walk below a
 * top folder opened the same way. Every later listing and removal works on the one descriptor it
 * keeps.
 */
#include "libs/platform/LinkFreeFolder.h"

#include "libs/platform/ByteLock.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace kv {

namespace {

constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

}  // namespace

int OpenFolderNameByName(int folder, std::string_view path) {
    // The walk starts from a duplicate, so the caller's folder stays open and each step can close
    // the descriptor it leaves.
    int current = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    while (current >= 0 && !path.empty()) {
        const size_t slash = path.find('/');
        const std::string part(path.substr(0, slash));
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        // Empty parts skip doubled, leading and trailing slashes: "a//b/" enters a, then b.
        if (part.empty())
            continue;
        if (part == "." || part == "..") {
            close(current);
            errno = EXDEV;
            return -1;
        }
        const int next = openat(current, part.c_str(), kFolderOpenFlags);
        // The openat's errno survives the close of the folder left behind.
        const int saved = errno;
        close(current);
        errno = saved;
        current = next;
    }
    // The walk ends with -1 as soon as any step fails, since the loop checks current first.
    return current;
}

LinkFreeFolder::LinkFreeFolder(const std::string& folder, std::string_view subfolder) {
    const int top = open(folder.c_str(), kFolderOpenFlags);
    // A failed open leaves descriptor at -1, so IsOpen is false.
    if (top < 0)
        return;
    descriptor = OpenFolderNameByName(top, subfolder);
    close(top);
}

LinkFreeFolder::~LinkFreeFolder() {
    if (descriptor >= 0)
        close(descriptor);
}

void LinkFreeFolder::ForEachName(const std::function<void(std::string_view)>& visit) {
    // The listing reads through a descriptor of its own, so ours stays open
    // for the removals.
    int listingDescriptor = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    // This also returns at once on a folder that never opened, whose -1 cannot be duplicated.
    if (listingDescriptor < 0)
        return;
    DIR* listing = fdopendir(listingDescriptor);
    if (listing == nullptr) {
        close(listingDescriptor);
        return;
    }
    while (const dirent* entry = readdir(listing))
        visit(entry->d_name);
    closedir(listing);  // closes the listing's descriptor too
}

bool LinkFreeFolder::RemoveRegularFile(std::string_view name) {
    std::string entry(name);
    struct stat info {};
    // The kind is looked at without following, so a link is never removed, whatever it points to.
    return fstatat(descriptor, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
           unlinkat(descriptor, entry.c_str(), 0) == 0;
}

bool LinkFreeFolder::RemoveUnlockedRegularFile(std::string_view name, off_t lockOffset, LocklessFile lockless) {
    return RemoveUnlockedFile(descriptor, std::string(name), lockOffset, lockless);
}

}  // namespace kv
