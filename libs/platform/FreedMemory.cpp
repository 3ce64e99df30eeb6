/*
 * Releases freed heap memory through glibc's malloc_trim, keeping no padding.
 */
#include "libs/platform/FreedMemory.h"

#include <malloc.h>

namespace kv {

void ReturnFreedMemory() {
    ::malloc_trim(0);
}

}  // namespace kv
