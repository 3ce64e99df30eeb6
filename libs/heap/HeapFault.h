#pragma once
#include <cstdint>

namespace kv {

// The allocation context's fatal path: the current error handler hears the
// message, then the process ends as after an access fault.

// A failed allocation of size bytes (alignment 0 for an unaligned one).
[[noreturn]] void EndOutOfMemory(uint64_t size, uint64_t alignment);

// A release the pooled heap cannot accept (twice, misaligned, unknown) or a
// pool set up against its rules. The message names the address or the rule.
[[noreturn]] void EndPoolMisuse(const char* message, const void* address);

// Marks a process ended by a misused pool.
constexpr uint32_t kPoolMisuseMarker = 0xF0FAF0FB;

}  // namespace kv
