#pragma once
#include <cstdint>

namespace kv {

// The calling thread's name and id as crash reports show them: a plain copy
// per thread that needs no construction, so a signal handler may read it on any
// thread (also one that never made its thread record).
void SetCrashThreadName(const char* name);
// Empty when the thread has no name.
const char* CrashThreadName();
uint64_t CrashThreadId();

}  // namespace kv
