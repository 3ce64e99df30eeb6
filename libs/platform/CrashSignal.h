#pragma once
#include <cstdint>

namespace kv {

// Ends the process at once the way an access fault would: SIGSEGV is raised on
// the calling thread carrying value as its si_value, so a crash handler reports
// it like any other crash. Should SIGSEGV be ignored, blocked or handled without
// ending the process, the default action follows (the process ends killed by
// SIGSEGV, else with exit code 128 + SIGSEGV).
[[noreturn]] void EndWithCrashSignal(uintptr_t value);

}  // namespace kv
