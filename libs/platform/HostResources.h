#pragma once
#include <cstdint>
#include <string>

namespace kv {

// Counts of the machine the process runs on (the processor count and total
// memory that Windows reports through GetSystemInfo and GlobalMemoryStatusEx).

// Logical processors online; 1 when the system cannot tell.
uint32_t OnlineProcessorCount();
// Total physical memory in bytes; 0 when the system cannot tell.
uint64_t TotalPhysicalMemory();

}  // namespace kv
