#pragma once
#include <fcntl.h>

#include <string>

#include "libs/files/ErrorPair.h"

// The sets of open flags in use. Every open is close-on-exec; an open that
// may create or truncate does not follow a symbolic link in the last part.
constexpr int kOpenReadOnly = O_RDONLY;
constexpr int kOpenReadWrite = O_RDWR;
constexpr int kOpenCreateTruncate = O_RDWR | O_CREAT | O_TRUNC;
constexpr int kOpenReOpen = O_RDWR | O_CREAT;  // File::Open: create, never truncate
// Permission of a file we create (before the umask): the owner reads and writes.
constexpr mode_t kCreatedFileMode = 0600;

// An open regular file: its descriptor (-1 when not open) and the path it was
// opened with. Anything that is not a regular file (a folder, a pipe, a
// device) where a file is expected fails at once, never blocking. The record
// closes a descriptor still open when it goes.
class File {
public:
    File() = default;
    // Opens path with one of the flag sets above; descriptor stays -1 on
    // failure, and the pair (cleared first) gets {errno, 0}.
    File(std::string path, int flags, ErrorPair* pair = nullptr);
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens the record's own path again with kOpenReOpen, closing what it held.
    bool Open(ErrorPair* pair = nullptr);
    bool IsOpen() const { return descriptor >= 0; }
    // Closes the descriptor; false (with the pair) when close reports an error.
    bool Close(ErrorPair* pair = nullptr);

    int descriptor = -1;
    std::string path;
};

// Opens path as File does and returns the descriptor, or -1 with errno set.
int OpenRegularFile(const std::string& path, int flags);
