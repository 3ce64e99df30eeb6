#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "libs/files/ErrorPair.h"
#include "libs/platform/FileDescriptor.h"

namespace kv {

// The sets of open flags in use. Every open is close-on-exec; an open that
// may create or truncate does not follow a symbolic link in the last part.
constexpr int kOpenReadOnly = 0;
constexpr int kOpenReadWrite = kOpenWriting;
constexpr int kOpenCreateTruncate = kOpenWriting | kOpenCreating | kOpenTruncating;
constexpr int kOpenReOpen = kOpenWriting | kOpenCreating;  // File::Open: create, never truncate

// An open regular file: its descriptor (-1 when not open) and the path it was
// opened with. Anything that is not a regular file (a folder, a pipe, a
// device) where a file is expected fails at once, never blocking. The record
// closes a descriptor still open when it goes. A failed read, write, seek or size
// gives {errno, 0} in the pair; success leaves the pair as it was.
class File {
public:
    File() = default;
    // Opens path with one of the flag sets above (a file created is 0600
    // before the umask); descriptor stays -1 on failure, and the pair
    // (cleared first) gets {errno, 0}: EISDIR for a folder, EINVAL for a pipe
    // or a device.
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

    // Reads up to size bytes at the position: the count, 0 at the end of the
    // file, -1 on failure.
    int64_t Read(void* buffer, size_t size, ErrorPair* pair = nullptr);
    // Writes all bytes at the position (a short write is retried).
    bool WriteAll(std::string_view bytes, ErrorPair* pair = nullptr);
    // Moves the position to offset bytes from the start.
    bool Seek(int64_t offset, ErrorPair* pair = nullptr);
    // The file's size in bytes.
    bool Size(int64_t& size, ErrorPair* pair = nullptr);

    int descriptor = -1;
    std::string path;
};

}  // namespace kv
