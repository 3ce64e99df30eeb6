#pragma once
#include <cstdint>

namespace kv {

// The calling thread as the operating system knows it.

// The system's id of the calling thread (the kernel's thread id, as ps, /proc
// and a debugger show it); no two threads alive at one time share it.
uint64_t SystemThreadId();

// Gives the calling thread the name the system shows (ps, top, a debugger). The
// system keeps at most kSystemThreadNameBytes bytes: a longer name is refused,
// so the caller cuts it first. False when the system refuses the name.
constexpr unsigned kSystemThreadNameBytes = 15;
bool SetSystemThreadName(const char* name);

}  // namespace kv
