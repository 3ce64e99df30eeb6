#pragma once
#include <sys/types.h>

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

}  // namespace kv
