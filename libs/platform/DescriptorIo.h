#pragma once
#include <cstddef>
#include <cstdint>

// Reads, writes and rewinds on a descriptor a caller already holds (such as
// File::descriptor of libs/files), one system call each: nothing is retried.

// Writes up to size bytes at the descriptor's position: the count written, or
// -1 with errno set.
int64_t WriteToDescriptor(int fd, const void* data, size_t size);

// Reads up to size bytes at the descriptor's position: the count read, 0 at the
// end of the file, or -1 with errno set.
int64_t ReadFromDescriptor(int fd, void* buffer, size_t size);

// Moves the descriptor's position back to the start of its file; false with
// errno set.
bool RewindDescriptor(int fd);
