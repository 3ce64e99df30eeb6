#pragma once
#include <sys/types.h>

#include <string>

namespace kv {

// Exclusive locks of single bytes of a file, owned by the open file
// description (fcntl F_OFD_SETLK): another description, in this process or
// another, cannot lock the same byte; the lock goes when the description is
// closed or the process ends. A lock may lie beyond the end of the file.

// Locks the byte without waiting; false when another description holds it or
// the lock fails otherwise.
bool TryLockByte(int descriptor, off_t offset);
// Frees a byte this description holds.
bool UnlockByte(int descriptor, off_t offset);
// True when another open file description holds the byte (or the test fails);
// takes no lock, so it never keeps anyone from locking.
bool ByteLockedByOther(int descriptor, off_t offset);

// Locks the byte of the file open at descriptor, and keeps the lock as long
// as the returned descriptor (a duplicate of the same description) stays
// open, whether or not descriptor is closed first. -1, with no lock taken,
// when another description holds the byte or path no longer names that file
// (someone removed it before the lock was taken).
int HoldByteLock(int descriptor, const std::string& path, off_t offset);

// Removes the regular file name in the folder open at folderDescriptor unless
// another description holds its byte at offset: the file is locked first, so
// a writer that holds it, or takes it while this runs, keeps its file. Links
// are not followed, and a file of another user (which this process cannot
// have made) is left. True when the file went.
bool RemoveUnlockedFile(int folderDescriptor, const std::string& name, off_t offset);

}  // namespace kv
