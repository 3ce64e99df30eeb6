#pragma once
#include <sys/types.h>

#include "libs/platform/ByteLock.h"

#include <functional>
#include <string>
#include <string_view>

namespace kv {

// Enters each name of path ("a/b") below folder in turn, never through a
// symbolic link and never by "." or ".." (EXDEV, as the kernel's own
// beneath-only walk refuses); a new descriptor of the last folder, or -1 with
// errno. folder itself stays open.
int OpenFolderNameByName(int folder, std::string_view path);

// A folder reached without following any symbolic link, for reading its
// names and removing its regular files. Closed when the object goes.
class LinkFreeFolder {
public:
    // Opens folder, then enters each name of subfolder ("a/b", may be empty)
    // in turn; nothing opens when any of them is a link or missing.
    LinkFreeFolder(const std::string& folder, std::string_view subfolder);
    ~LinkFreeFolder();
    LinkFreeFolder(const LinkFreeFolder&) = delete;
    LinkFreeFolder& operator=(const LinkFreeFolder&) = delete;

    bool IsOpen() const { return descriptor >= 0; }
    // Calls visit with each name in the folder, "." and ".." included, in one
    // read of the folder.
    void ForEachName(const std::function<void(std::string_view)>& visit);
    // Removes the entry called name when it is a regular file (not a link).
    bool RemoveRegularFile(std::string_view name);
    // The same, unless another open file description holds the write lock of
    // the file's byte at lockOffset (a writer still at work on it) or the
    // file is another user's; lockless tells where the folder has no locks.
    bool RemoveUnlockedRegularFile(std::string_view name, off_t lockOffset, LocklessFile lockless);

private:
    int descriptor = -1;
};

}  // namespace kv
