/*
 * Wraps one read-only descriptor: Open closes any earlier one first, Size and Read use the current
 * one, and Close or the destructor release it and leave fd at -1.
 */
#include "libs/platform/ReadOnlyFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ReadOnlyFile::~ReadOnlyFile() {
    Close();
}

int ReadOnlyFile::Open(const std::string& path) {
    Close();
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return fd >= 0 ? 0 : errno;
}

int64_t ReadOnlyFile::Size() const {
    struct stat status;
    if (fstat(fd, &status) != 0)
        return -1;
    return static_cast<int64_t>(status.st_size);
}

int64_t ReadOnlyFile::Read(void* buffer, size_t size) {
    for (;;) {
        const ssize_t got = read(fd, buffer, size);
        // Only EINTR loops; any other result, including -1 with another errno, goes straight back
        // to the caller.
        if (got >= 0 || errno != EINTR)
            return static_cast<int64_t>(got);
    }
}

void ReadOnlyFile::Close() {
    if (fd >= 0)
        close(fd);
    fd = -1;
}
