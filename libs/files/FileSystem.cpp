/*
 * Implements the path tests, folder creation, removal, moves and copies on top of the platform
 * entry calls, turning errno into a pair with SystemFromErrno. A move tries a no-replace rename
 * first and falls back step by step. A copy goes through a temporary file that is committed by
 * rename. Folder sweeps open the folder once and hand each matching name to a removal callback.
 */
#include "libs/files/FileSystem.h"

#include <cerrno>

#include "libs/files/File.h"
#include "libs/files/Path.h"
#include "libs/files/TempFile.h"
#include "libs/platform/FileDescriptor.h"
#include "libs/platform/LinkFreeFolder.h"
#include "libs/platform/PathEntry.h"
#include "libs/platform/SystemErrorMap.h"

namespace kv {

namespace {

// Only the owner may write; group and others may read and enter.
constexpr uint32_t kFolderMode = 0755;

// Copies a regular file next to target and renames it into place; errno
// tells why it failed.
bool CopyFileInto(const std::string& source, const std::string& target, bool replace) {
    File input(source, kOpenReadOnly);
    if (!input.IsOpen())
        return false;
    uint32_t permissions = 0;
    if (!DescriptorPermissions(input.descriptor, permissions))
        return false;
    ErrorPair pair;
    TempFile output(target, &pair);
    if (!output.IsOpen() || !CopyDescriptorBytes(input.descriptor, output.Descriptor()) ||
        !SetDescriptorPermissions(output.Descriptor(), permissions)) {
        // Only a failed TempFile open fills the pair; after the later steps, errno is left as it
        // is.
        if (pair.code != 0)
            errno = pair.code;
        return false;
    }
    // replace decides whether Commit may overwrite an existing target: MovePath passes false,
    // CopyPath passes true.
    if (!output.Commit(replace, &pair)) {
        errno = pair.code;
        return false;
    }
    return true;
}

// Where the file system cannot refuse to replace in the rename itself.
bool RenameUnlessTargetExists(const std::string& source, const std::string& target) {
    // Used when a no-replace rename is refused with EINVAL; the existence check takes the place of
    // the flag.
    if (KindOfEntry(target) != PathKind::Missing) {
        errno = EEXIST;
        return false;
    }
    return RenameReplacing(source, target);
}

// A regular file moves to another file system as a copy next to the target
// (never replacing one) followed by the deletion of the source.
bool MoveFileAcrossFileSystems(const std::string& source, const std::string& target) {
    if (KindOfEntry(source) != PathKind::RegularFile) {
        errno = EXDEV;  // a folder moves only within one file system
        return false;
    }
    if (!CopyFileInto(source, target, false))
        return false;
    if (!RemoveEntry(source)) {
        // errno is saved because removing the copy may overwrite it.
        int error = errno;
        RemoveEntry(target);  // keep the file in one place only
        errno = error;
        return false;
    }
    return true;
}

}  // namespace

bool PathExists(const std::string& path) {
    return KindOfPath(path) != PathKind::Missing;
}

bool IsFile(const std::string& path) {
    PathKind kind = KindOfPath(path);
    return kind != PathKind::Missing && kind != PathKind::Folder;
}

bool IsDirectory(const std::string& path) {
    return KindOfPath(path) == PathKind::Folder;
}

bool CreateDirectoryForEveryone(const std::string& path, ErrorPair* pair) {
    // EEXIST counts as success, whatever kind of entry is already there.
    if (!MakeFolder(path, kFolderMode) && errno != EEXIST) {
        Report(pair, ErrorPair::SystemFromErrno(errno));
        return false;
    }
    Report(pair, {});
    return true;
}

bool CreateDirectories(const std::string& path, ErrorPair* pair) {
    Report(pair, {});
    // An existing path of any kind succeeds at once, with the pair cleared.
    if (PathExists(path))
        return true;
    std::string parent = ParentPath(path);
    // A path without a parent, such as "abc" or "/", ends the recursion, and the result is just
    // whether that path exists.
    if (parent.empty())
        return PathExists(path);
    // Parents are made first by recursion: for "a/b/c" with only "a" present, "a/b" is made, then
    // "a/b/c".
    if (!PathExists(parent) && !CreateDirectories(parent, pair))
        return false;
    // The recursion counts EEXIST as success, so the parent is checked again before path is made
    // under it.
    if (!PathExists(parent))
        return PathExists(path);
    if (!MakeFolder(path, kFolderMode)) {
        if (errno == EEXIST)
            return true;
        Report(pair, ErrorPair::SystemFromErrno(errno));
        return false;
    }
    return PathExists(path);
}

bool RemoveFile(const std::string& path, ErrorPair* pair) {
    // A folder or a missing path gets the fixed code kErrorFileInvalid rather than an errno.
    if (!IsFile(path)) {
        Report(pair, ErrorPair::System(kErrorFileInvalid));
        return false;
    }
    if (!RemoveEntry(path)) {
        Report(pair, ErrorPair::SystemFromErrno(errno));
        return false;
    }
    return true;
}

bool RemoveEmptyDirectory(const std::string& path) {
    return IsDirectory(path) && RemoveEmptyFolder(path);
}

bool MovePath(const std::string& source, const std::string& target, ErrorPair* pair) {
    // EINVAL with the source still present is taken to mean the no-replace rename is unsupported;
    // EXDEV, that the target is on another file system.
    bool moved = RenameNoReplace(source, target);
    if (!moved && errno == EINVAL && PathExists(source))
        moved = RenameUnlessTargetExists(source, target);
    if (!moved && errno == EXDEV)
        moved = MoveFileAcrossFileSystems(source, target);
    if (!moved) {
        Report(pair, ErrorPair::SystemFromErrno(errno));
        return false;
    }
    Report(pair, {});
    return true;
}

bool CopyPath(const std::string& source, const std::string& target) {
    return CopyFileInto(source, target, true);
}

std::string NearestExistingPath(const std::string& path) {
    std::string existing = path;
    // Walks up with ParentPath until something exists: "/x/y/z" with only "/x" present stops at
    // "/x", and a relative "a/b" with nothing present ends at the empty path and gives ".".
    while (!existing.empty() && !PathExists(existing))
        existing = ParentPath(existing);
    return existing.empty() ? "." : existing;
}

uint32_t VolumeId(const std::string& path) {
    uint64_t device = 0;
    if (!DeviceOfPath(NearestExistingPath(path), device))
        return 0;
    // Folds the 64-bit device number into 32 bits by XOR-ing its high and low halves.
    return static_cast<uint32_t>(device ^ (device >> 32));
}

namespace {

size_t RemoveEntriesMatching(const std::string& folder, std::string_view subfolder,
                             const std::function<bool(std::string_view)>& matches,
                             const std::function<bool(LinkFreeFolder&, std::string_view)>& remove) {
    // The callback decides how each matching entry is removed and reports whether it went; only
    // those it removed are counted.
    LinkFreeFolder opened(folder, subfolder);
    if (!opened.IsOpen())
        return 0;
    size_t removed = 0;
    opened.ForEachName([&](std::string_view name) {
        if (matches(name) && remove(opened, name))
            ++removed;
    });
    return removed;
}

}  // namespace

size_t RemoveFilesMatching(const std::string& folder, std::string_view subfolder,
                           const std::function<bool(std::string_view)>& matches) {
    return RemoveEntriesMatching(folder, subfolder, matches,
                                 [](LinkFreeFolder& opened, std::string_view name) {
                                     return opened.RemoveRegularFile(name);
                                 });
}

size_t RemoveUnlockedFilesMatching(const std::string& folder, std::string_view subfolder,
                                   const std::function<bool(std::string_view)>& matches, int64_t lockOffset,
                                   LocklessFile lockless) {
    return RemoveEntriesMatching(
        folder, subfolder, matches, [lockOffset, lockless](LinkFreeFolder& opened, std::string_view name) {
            // lockOffset is narrowed to off_t for the platform call.
            return opened.RemoveUnlockedRegularFile(name, static_cast<off_t>(lockOffset), lockless);
        });
}

}  // namespace kv
