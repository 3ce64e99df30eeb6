#pragma once
#include <cstdint>

namespace kv {

// The allocation context's fatal path: the fault report hears the message,
// then the process ends as after an access fault. A second fault on a thread
// already reporting one (the report itself ran out of memory) ends the process
// at once, unreported.

// A failed allocation of size bytes (alignment 0 for an unaligned one).
[[noreturn]] void EndOutOfMemory(uint64_t size, uint64_t alignment);

// A release the pooled heap cannot accept (twice, misaligned, unknown) or a
// pool set up against its rules. The message names the address or the rule.
[[noreturn]] void EndPoolMisuse(const char* message, const void* address);

// Hears a heap fault before the process ends; it must not allocate. The heap
// sits below the error layer, so the runtime's start points this at the
// current error handler. Until then (a fault while shared libraries load) the
// report goes to the standard error stream in the error layer's first form.
using HeapFaultReport = void (*)(const char* expression, const char* file, int32_t line, const char* message);
void SetHeapFaultReport(HeapFaultReport report);

// Marks a process ended after a failed allocation.
constexpr uint32_t kOutOfMemoryMarker = 0xF0FAF0FA;

// Marks a process ended by a misused pool.
constexpr uint32_t kPoolMisuseMarker = 0xF0FAF0FB;

}  // namespace kv
