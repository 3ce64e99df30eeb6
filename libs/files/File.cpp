#include "libs/files/File.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace {

// The error number for something that exists but is not a regular file.
int NotRegularError(mode_t mode) {
    return S_ISDIR(mode) ? EISDIR : EINVAL;
}

}  // namespace

int OpenRegularFile(const std::string& path, int flags) {
    // A look first keeps us from opening a device or a pipe at all; the check
    // on the open descriptor below settles a race with a replaced path.
    struct stat before {};
    if (stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
        errno = NotRegularError(before.st_mode);
        return -1;
    }
    int systemFlags = flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (flags & (O_CREAT | O_TRUNC))
        systemFlags |= O_NOFOLLOW;
    int descriptor;
    do {
        descriptor = open(path.c_str(), systemFlags, kCreatedFileMode);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return -1;
    struct stat opened {};
    int error = 0;
    if (fstat(descriptor, &opened) != 0)
        error = errno;
    else if (!S_ISREG(opened.st_mode))
        error = NotRegularError(opened.st_mode);
    if (error != 0) {
        close(descriptor);
        errno = error;
        return -1;
    }
    if (!(flags & O_NONBLOCK))
        fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}

File::File(std::string path, int flags, ErrorPair* pair) : path(std::move(path)) {
    Report(pair, {});
    descriptor = OpenRegularFile(this->path, flags);
    if (descriptor < 0)
        Report(pair, ErrorPair::FromErrno(errno));
}

File::~File() {
    Close();
}

File::File(File&& other) noexcept
    : descriptor(std::exchange(other.descriptor, -1)), path(std::move(other.path)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        Close();
        descriptor = std::exchange(other.descriptor, -1);
        path = std::move(other.path);
    }
    return *this;
}

bool File::Open(ErrorPair* pair) {
    Report(pair, {});
    Close();
    descriptor = OpenRegularFile(path, kOpenReOpen);
    if (descriptor < 0)
        Report(pair, ErrorPair::FromErrno(errno));
    return descriptor >= 0;
}

bool File::Close(ErrorPair* pair) {
    if (descriptor < 0)
        return true;
    // The descriptor is gone after close even when it reports an error.
    int result = close(std::exchange(descriptor, -1));
    if (result != 0 && errno != EINTR) {
        Report(pair, ErrorPair::FromErrno(errno));
        return false;
    }
    return true;
}
