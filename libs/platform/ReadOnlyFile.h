#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// A file opened for reading only, from its start to its end (close-on-exec);
// closed when the object goes.
class ReadOnlyFile {
public:
    ReadOnlyFile() = default;
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // Opens path (closing what the object held): 0, or the errno of the failure.
    int Open(const std::string& path);
    bool IsOpen() const { return fd >= 0; }
    // The file's size in bytes; -1 with errno set when the system cannot tell.
    int64_t Size() const;
    // Reads up to size bytes at the current position: the count read, 0 at the
    // end of the file, or -1 with errno set. An interrupted read is retried.
    int64_t Read(void* buffer, size_t size);
    void Close();

private:
    int fd = -1;
};
