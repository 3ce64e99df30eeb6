/*
 * Passes each call straight to write, read or lseek; a rewind succeeds only when lseek reports
 * offset 0.
 */
#include "libs/platform/DescriptorIo.h"

#include <unistd.h>

int64_t WriteToDescriptor(int fd, const void* data, size_t size) {
    return static_cast<int64_t>(write(fd, data, size));
}

int64_t ReadFromDescriptor(int fd, void* buffer, size_t size) {
    return static_cast<int64_t>(read(fd, buffer, size));
}

bool RewindDescriptor(int fd) {
    return lseek(fd, 0, SEEK_SET) == 0;
}
