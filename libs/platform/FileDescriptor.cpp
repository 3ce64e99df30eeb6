/*
 * Thin wrappers over POSIX descriptor calls that retry on EINTR and report failure by false or -1,
 * leaving the reason in errno. OpenRegularFile checks the path before opening and the descriptor
 * after, to refuse anything that is not a regular file. CopyDescriptorBytes tries the kernel copy
 * first, then falls back to a buffer loop built on ReadSomeBytes and WriteAllBytes.
 */
#include "libs/platform/FileDescriptor.h"

#include <sys/mman.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace kv {

namespace {

// Permission of a file we create (before the umask): the owner reads and writes.
constexpr mode_t kCreatedFileMode = 0600;

// The placeholder that mkostemps replaces; only its last occurrence in the pattern is used.
constexpr std::string_view kUniquePart = "XXXXXX";

// The error number for something that exists but is not a regular file.
int NotRegularError(mode_t mode) {
    // A directory gets EISDIR; a device, pipe or socket gets EINVAL.
    return S_ISDIR(mode) ? EISDIR : EINVAL;
}

int SystemOpenFlags(int flags) {
    // Writing opens read-write, never write-only, so the descriptor can also be read.
    int systemFlags = (flags & kOpenWriting) ? O_RDWR : O_RDONLY;
    if (flags & kOpenCreating)
        systemFlags |= O_CREAT;
    if (flags & kOpenTruncating)
        systemFlags |= O_TRUNC;
    // When creating or truncating, open fails if the last part of the path is a symbolic link.
    // Opening only to read follows links.
    if (flags & (kOpenCreating | kOpenTruncating))
        systemFlags |= O_NOFOLLOW;
    // Non-blocking for the open alone, so a pipe never holds it up.
    return systemFlags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
}

// Refuses what the open descriptor turned out to be when it is no regular file
// (the path may have been replaced since it was looked at).
bool KeepIfRegular(int descriptor) {
    struct stat opened {};
    int error = 0;
    if (fstat(descriptor, &opened) != 0)
        error = errno;
    else if (!S_ISREG(opened.st_mode))
        error = NotRegularError(opened.st_mode);
    if (error == 0)
        return true;
    close(descriptor);
    errno = error;
    return false;
}

// With null offsets, both file offsets are used and advanced, up to 1 GiB per call; a return of 0
// means the source is at its end. supported turns false only for errors meaning the kernel cannot
// copy between these files. Because the offsets have advanced, the fallback continues where this
// copy stopped.
bool CopyWithKernel(int source, int target, bool& supported) {
    supported = true;
    for (;;) {
        ssize_t copied = copy_file_range(source, nullptr, target, nullptr, 1 << 30, 0);
        if (copied == 0)
            return true;
        if (copied > 0 || errno == EINTR)
            continue;
        supported = errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP;
        return false;
    }
}

// A count of 0 is end of file and succeeds; a negative count is an error and fails.
bool CopyThroughBuffer(int source, int target) {
    char buffer[65536];
    for (;;) {
        int64_t count = ReadSomeBytes(source, buffer, sizeof buffer);
        if (count <= 0)
            return count == 0;
        if (!WriteAllBytes(target, buffer, static_cast<size_t>(count)))
            return false;
    }
}

}  // namespace

int OpenRegularFile(const std::string& path, int flags) {
    // A look first keeps us from opening a device or a pipe at all.
    struct stat before {};
    // A failing stat, such as a file not yet created, is no error here; open decides.
    if (stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
        errno = NotRegularError(before.st_mode);
        return -1;
    }
    int descriptor;
    do {
        descriptor = open(path.c_str(), SystemOpenFlags(flags), kCreatedFileMode);
    } while (descriptor < 0 && errno == EINTR);
    // KeepIfRegular closes a refused descriptor and sets errno to the reason.
    if (descriptor < 0 || !KeepIfRegular(descriptor))
        return -1;
    // O_NONBLOCK is cleared after the open, so later reads and writes block as usual.
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}

int CreateUniqueFile(std::string& pattern) {
    size_t unique = pattern.rfind(kUniquePart);
    if (unique == std::string::npos) {
        errno = EINVAL;
        return -1;
    }
    // The count of characters after the placeholder: for "log-XXXXXX.txt", 14 - 4 - 6 = 4, which
    // keeps ".txt".
    int suffixLength = static_cast<int>(pattern.size() - unique - kUniquePart.size());
    return mkostemps(pattern.data(), suffixLength, O_CLOEXEC);
}

bool CloseDescriptor(int descriptor) {
    // EINTR counts as closed and close is not called again.
    return close(descriptor) == 0 || errno == EINTR;
}

int64_t ReadSomeBytes(int descriptor, void* buffer, size_t size) {
    ssize_t count;
    do {
        count = read(descriptor, buffer, size);
    } while (count < 0 && errno == EINTR);
    // The result is the byte count, 0 at end of file, or -1 with errno set.
    return count;
}

// Short writes are continued. A write of zero bytes becomes a failure with EIO, so the loop cannot
// spin.
bool WriteAllBytes(int descriptor, const void* bytes, size_t size) {
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        ssize_t written = write(descriptor, next, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        next += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool SeekDescriptor(int descriptor, int64_t offset) {
    off_t position = lseek(descriptor, static_cast<off_t>(offset), SEEK_SET);
    // True only when the descriptor landed exactly at offset.
    return position >= 0 && position == offset;
}

int64_t DescriptorPosition(int descriptor) {
    // -1 where the descriptor cannot seek, such as a pipe.
    return lseek(descriptor, 0, SEEK_CUR);
}

bool FlushDescriptor(int descriptor) {
    return fsync(descriptor) == 0;
}

bool DescriptorSize(int descriptor, int64_t& size) {
    struct stat info {};
    if (fstat(descriptor, &info) != 0)
        return false;
    size = info.st_size;
    return true;
}

// lstat compares a symbolic link at path itself, not its target. True only when the device and
// inode match, so the path still names the file this descriptor holds.
bool PathNamesDescriptor(const std::string& path, int descriptor) {
    struct stat held {};
    struct stat named {};
    return fstat(descriptor, &held) == 0 && lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

bool ResizeDescriptor(int descriptor, uint64_t size) {
    for (;;) {
        if (ftruncate(descriptor, static_cast<off_t>(size)) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

bool ReserveDescriptorSpace(int descriptor, uint64_t offset, uint64_t length) {
    // posix_fallocate gives its error instead of setting errno; it falls back to
    // writing where the file system cannot reserve.
    int error = EINTR;
    while (error == EINTR)
        error = posix_fallocate(descriptor, static_cast<off_t>(offset), static_cast<off_t>(length));
    // The result is put into errno so callers read it as with the other functions.
    errno = error;
    return error == 0;
}

bool DescriptorPermissions(int descriptor, uint32_t& permissions) {
    struct stat info {};
    if (fstat(descriptor, &info) != 0)
        return false;
    // Only the read, write and execute bits of owner, group and others; setuid, setgid and sticky
    // bits are dropped.
    permissions = info.st_mode & 0777;
    return true;
}

bool SetDescriptorPermissions(int descriptor, uint32_t permissions) {
    return fchmod(descriptor, static_cast<mode_t>(permissions & 0777)) == 0;
}

// Copies the owner and permission bits of the file at path onto the descriptor. A missing path
// succeeds with nothing copied. EPERM from fchown is tolerated, so an unprivileged process still
// gets the mode copied.
bool CopyAccessOf(const std::string& path, int descriptor) {
    struct stat original {};
    if (stat(path.c_str(), &original) != 0)
        return errno == ENOENT;
    struct stat current {};
    if (fstat(descriptor, &current) != 0)
        return false;
    // Owner first: giving a file away may clear bits that the mode then sets.
    if ((original.st_uid != current.st_uid || original.st_gid != current.st_gid) &&
        fchown(descriptor, original.st_uid, original.st_gid) != 0 && errno != EPERM)
        return false;
    return fchmod(descriptor, original.st_mode & 0777) == 0;
}

bool CopyDescriptorBytes(int source, int target) {
    bool supported = true;
    if (CopyWithKernel(source, target, supported))
        return true;
    // The buffer loop runs only when the kernel copy said it was unsupported; any other failure
    // returns false.
    return !supported && CopyThroughBuffer(source, target);
}

int CreateMemoryFile(const char* name) {
    // The name only labels the memory file; MFD_CLOEXEC keeps it from passing to programs this
    // process executes.
    return memfd_create(name, MFD_CLOEXEC);
}

std::string DescriptorPath(int descriptor) {
    // Descriptor 5 gives "/proc/self/fd/5", through which the file can be opened by name while the
    // descriptor stays open.
    return "/proc/self/fd/" + std::to_string(descriptor);
}

}  // namespace kv
