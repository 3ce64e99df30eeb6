#include "libs/platform/LinkFreeFolder.h"

#include "libs/platform/ByteLock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {

constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

}  // namespace

LinkFreeFolder::LinkFreeFolder(const std::string& folder, std::string_view subfolder) {
    descriptor = open(folder.c_str(), kFolderOpenFlags);
    while (descriptor >= 0 && !subfolder.empty()) {
        size_t slash = subfolder.find('/');
        std::string name(subfolder.substr(0, slash));
        subfolder = slash == std::string_view::npos ? std::string_view() : subfolder.substr(slash + 1);
        if (name.empty())
            continue;
        int next = openat(descriptor, name.c_str(), kFolderOpenFlags);
        close(descriptor);
        descriptor = next;
    }
}

LinkFreeFolder::~LinkFreeFolder() {
    if (descriptor >= 0)
        close(descriptor);
}

void LinkFreeFolder::ForEachName(const std::function<void(std::string_view)>& visit) {
    // The listing reads through a descriptor of its own, so ours stays open
    // for the removals.
    int listingDescriptor = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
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
    return fstatat(descriptor, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
           unlinkat(descriptor, entry.c_str(), 0) == 0;
}

bool LinkFreeFolder::RemoveUnlockedRegularFile(std::string_view name, off_t lockOffset) {
    return RemoveUnlockedFile(descriptor, std::string(name), lockOffset);
}

}  // namespace kv
