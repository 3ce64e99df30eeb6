#include "libs/files/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "libs/files/File.h"
#include "libs/files/Path.h"
#include "libs/files/TempFile.h"
#include "libs/platform/SystemErrorMap.h"

namespace {

constexpr mode_t kFolderMode = 0755;

bool StatPath(const std::string& path, struct stat& info) {
    return !path.empty() && stat(path.c_str(), &info) == 0;
}

// Copies the open source into the temporary file with the kernel's copy.
bool CopyContents(int source, TempFile& target) {
    for (;;) {
        ssize_t copied = copy_file_range(source, nullptr, target.Descriptor(), nullptr, 1 << 30, 0);
        if (copied == 0)
            return true;
        if (copied > 0)
            continue;
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            return false;
        break;  // not supported between these files: copy through a buffer
    }
    char buffer[65536];
    for (;;) {
        ssize_t count = read(source, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        if (count == 0)
            return true;
        if (!target.WriteAll(std::string_view(buffer, static_cast<size_t>(count))))
            return false;
    }
}

// Copies a regular file next to target and renames it into place; errno
// tells why it failed.
bool CopyFileInto(const std::string& source, const std::string& target, bool replace) {
    File input(source, kOpenReadOnly);
    if (!input.IsOpen())
        return false;
    struct stat info {};
    if (fstat(input.descriptor, &info) != 0)
        return false;
    ErrorPair pair;
    TempFile output(target, &pair);
    if (!output.IsOpen() || !CopyContents(input.descriptor, output) ||
        fchmod(output.Descriptor(), info.st_mode & 0777) != 0) {
        if (pair.code != 0)
            errno = pair.code;
        return false;
    }
    if (!output.Commit(replace, &pair)) {
        errno = pair.code;
        return false;
    }
    return true;
}

// Where the file system cannot refuse to replace in the rename itself.
int RenameUnlessTargetExists(const std::string& source, const std::string& target) {
    struct stat info {};
    if (lstat(target.c_str(), &info) == 0) {
        errno = EEXIST;
        return -1;
    }
    return rename(source.c_str(), target.c_str());
}

// A regular file moves to another file system as a copy next to the target
// (never replacing one) followed by the deletion of the source.
int MoveFileAcrossFileSystems(const std::string& source, const std::string& target) {
    struct stat info {};
    if (lstat(source.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        errno = EXDEV;  // a folder moves only within one file system
        return -1;
    }
    if (!CopyFileInto(source, target, false))
        return -1;
    if (unlink(source.c_str()) != 0) {
        int error = errno;
        unlink(target.c_str());  // keep the file in one place only
        errno = error;
        return -1;
    }
    return 0;
}

}  // namespace

bool PathExists(const std::string& path) {
    struct stat info {};
    return StatPath(path, info);
}

bool IsFile(const std::string& path) {
    struct stat info {};
    return StatPath(path, info) && !S_ISDIR(info.st_mode);
}

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return StatPath(path, info) && S_ISDIR(info.st_mode);
}

bool CreateDirectoryForEveryone(const std::string& path, ErrorPair* pair) {
    if (mkdir(path.c_str(), kFolderMode) != 0 && errno != EEXIST) {
        Report(pair, ErrorPair::SystemFromErrno(errno));
        return false;
    }
    Report(pair, {});
    return true;
}

bool CreateDirectories(const std::string& path, ErrorPair* pair) {
    Report(pair, {});
    if (PathExists(path))
        return true;
    std::string parent = ParentPath(path);
    if (parent.empty())
        return PathExists(path);
    if (!PathExists(parent) && !CreateDirectories(parent, pair))
        return false;
    if (!PathExists(parent))
        return PathExists(path);
    if (mkdir(path.c_str(), kFolderMode) != 0) {
        if (errno == EEXIST)
            return true;
        Report(pair, ErrorPair::SystemFromErrno(errno));
        return false;
    }
    return PathExists(path);
}

bool RemoveFile(const std::string& path, ErrorPair* pair) {
    if (!IsFile(path)) {
        Report(pair, ErrorPair::System(kErrorFileInvalid));
        return false;
    }
    if (unlink(path.c_str()) != 0) {
        Report(pair, ErrorPair::SystemFromErrno(errno));
        return false;
    }
    return true;
}

bool RemoveEmptyDirectory(const std::string& path) {
    return IsDirectory(path) && rmdir(path.c_str()) == 0;
}

bool MovePath(const std::string& source, const std::string& target, ErrorPair* pair) {
    int result = renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    if (result != 0 && errno == EINVAL && PathExists(source))
        result = RenameUnlessTargetExists(source, target);
    if (result != 0 && errno == EXDEV)
        result = MoveFileAcrossFileSystems(source, target);
    if (result != 0) {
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
    while (!existing.empty() && !PathExists(existing))
        existing = ParentPath(existing);
    return existing.empty() ? "." : existing;
}

uint32_t VolumeId(const std::string& path) {
    struct stat info {};
    if (stat(NearestExistingPath(path).c_str(), &info) != 0)
        return 0;
    uint64_t device = info.st_dev;
    return static_cast<uint32_t>(device ^ (device >> 32));
}

namespace {

constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The folder below base, entered one name at a time so no link is followed.
int OpenSubfolderNoLinks(const std::string& folder, std::string_view subfolder) {
    int descriptor = open(folder.c_str(), kFolderOpenFlags);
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
    return descriptor;
}

}  // namespace

size_t RemoveFilesMatching(const std::string& folder, std::string_view subfolder,
                           const std::function<bool(std::string_view)>& matches) {
    int descriptor = OpenSubfolderNoLinks(folder, subfolder);
    if (descriptor < 0)
        return 0;
    DIR* listing = fdopendir(descriptor);
    if (listing == nullptr) {
        close(descriptor);
        return 0;
    }
    size_t removed = 0;
    while (const dirent* entry = readdir(listing)) {
        if (!matches(entry->d_name))
            continue;
        struct stat info;
        if (fstatat(descriptor, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
            unlinkat(descriptor, entry->d_name, 0) == 0)
            ++removed;
    }
    closedir(listing);  // closes the descriptor too
    return removed;
}
