/*
 * Picks a folder for per-user temporary files from the environment, then creates a file with a
 * unique name, fills it and closes it, returning its path for a later RemovePrivateTempFile. When
 * the write or the close fails, the file is unlinked, so a caller gets either a complete file or
 * an empty path.
 */
#include "libs/platform/PrivateTempFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Loops because write may take fewer bytes than asked. An interrupted write is retried, and a zero
// count counts as failure so the loop cannot spin forever.
bool WriteAll(int fd, const unsigned char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

const char* NonEmpty(const char* value) {
    return value && *value ? value : nullptr;
}

}  // namespace

std::string PrivateTempFolder() {
    if (const char* runtime = NonEmpty(std::getenv("XDG_RUNTIME_DIR")))
        return runtime;
    if (const char* tmp = NonEmpty(std::getenv("TMPDIR")))
        return tmp;
    return "/tmp";
}

std::string WritePrivateTempFile(const std::string& folder, std::string_view stem, std::string_view extension,
                                 const void* data, size_t size) {
    std::string path = folder;
    path += '/';
    path += stem;
    path += "XXXXXX";
    path += extension;
    // mkostemps makes the file 0600.
    const int fd = mkostemps(path.data(), static_cast<int>(extension.size()), O_CLOEXEC);
    if (fd < 0)
        return std::string();
    const bool written = WriteAll(fd, static_cast<const unsigned char*>(data), size);
    const bool closed = close(fd) == 0;
    if (!written || !closed) {
        unlink(path.c_str());
        return std::string();
    }
    return path;
}

bool RemovePrivateTempFile(const std::string& path) {
    return unlink(path.c_str()) == 0;
}
