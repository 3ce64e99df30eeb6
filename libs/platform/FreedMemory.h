#pragma once

namespace kv {

// Gives the pages of memory the process has freed back to the system. The C
// library keeps freed memory for later allocations; a program that steps
// back for long (the launcher while the game runs) should not hold it.
void ReturnFreedMemory();

}  // namespace kv
