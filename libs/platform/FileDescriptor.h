#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace kv {

// The descriptor calls under libs/files: opening, reading, writing and closing
// files by descriptor. Each call retries what a signal interrupted; a failure
// returns false (or -1) with errno telling why.

// Flags of OpenRegularFile, combined with "|"; with none the file opens for
// reading only.
constexpr int kOpenWriting = 1;     // reading and writing
constexpr int kOpenCreating = 2;    // a missing file is created, 0600 before the umask
constexpr int kOpenTruncating = 4;  // an existing file is emptied

// Opens a regular file, close-on-exec, and returns its descriptor. Anything
// else fails at once, never blocking: a folder with EISDIR, a pipe, a device
// or a socket with EINVAL. An open that may create or truncate does not
// follow a symbolic link in the last part (ELOOP).
int OpenRegularFile(const std::string& path, int flags);
// Creates a new file, 0600 and close-on-exec, from pattern, whose last
// "XXXXXX" is replaced in place by a unique part; what follows the Xs (an
// extension such as ".otf") stays. Returns its descriptor.
int CreateUniqueFile(std::string& pattern);
// Creates an anonymous file that lives in memory only, close-on-exec, and
// returns its descriptor; it goes with its last descriptor, so nothing is left
// behind however the process ends. The name is for diagnostics only.
int CreateMemoryFile(const char* name);
// A path under which this process can open the descriptor's file.
std::string DescriptorPath(int descriptor);
// Closes the descriptor, which is gone afterwards even when this fails; an
// interrupted close counts as done.
bool CloseDescriptor(int descriptor);

// Reads up to size bytes at the position: the count, 0 at the end, -1.
int64_t ReadSomeBytes(int descriptor, void* buffer, size_t size);
// Writes all size bytes at the position, retrying short writes; a write that
// takes nothing fails with EIO.
bool WriteAllBytes(int descriptor, const void* bytes, size_t size);
// Moves the position to offset bytes from the start.
bool SeekDescriptor(int descriptor, int64_t offset);
// The position, or -1.
int64_t DescriptorPosition(int descriptor);
// Makes what was written durable on disk.
bool FlushDescriptor(int descriptor);
// The size of the open file.
bool DescriptorSize(int descriptor, int64_t& size);
// True while path (a link in its last part not followed) names the file open
// at descriptor: another process may have removed or replaced it meanwhile.
bool PathNamesDescriptor(const std::string& path, int descriptor);
// Sets the file's size: what lies beyond goes, what is added reads as zeros.
bool ResizeDescriptor(int descriptor, uint64_t size);
// Gives the bytes [offset, offset + length) disk blocks now, growing the file
// where it is shorter, so later writes there (through a mapping too) cannot
// meet a full disk; false with errno (ENOSPC, EFBIG...). Where the file system
// has no such call, the blocks are written with zeros.
bool ReserveDescriptorSpace(int descriptor, uint64_t offset, uint64_t length);
// The permission bits (0777) of the open file, and their change.
bool DescriptorPermissions(int descriptor, uint32_t& permissions);
bool SetDescriptorPermissions(int descriptor, uint32_t permissions);
// Gives the open file the permission bits (0777), owner and group of the file
// that path names; true with nothing done when there is none. An owner this
// process may not give (not being root) is left as it is.
bool CopyAccessOf(const std::string& path, int descriptor);
// Copies from source's position to its end, to target's position: with the
// kernel's copy where the two file systems allow it, else through a buffer.
bool CopyDescriptorBytes(int source, int target);

}  // namespace kv
