// The runtime's first static initialiser. Linked whole into every executable
// (an object library, see kv_executable_common), so no archive rule can leave
// it out.
#include "libs/runtime/Runtime.h"

namespace {
// Ahead of every default-priority static initialiser of the program.
__attribute__((constructor(101))) void StartRuntime() {
    kv::InitRuntime();
}
}  // namespace
