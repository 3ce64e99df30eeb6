#pragma once
#include <cstdint>

namespace kv {

// Ends the process at once the way an access fault would: SIGSEGV is raised on
// the calling thread carrying the marker as its value (si_value), so the crash
// handling reports it like any other crash. Should SIGSEGV be ignored, blocked
// or handled without ending the process, the default action follows.
[[noreturn]] void EndProcessAbnormally(uint32_t marker);

}  // namespace kv
