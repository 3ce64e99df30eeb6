#pragma once
#include <cstdint>

namespace kv {

// The processor time the whole process has used so far, in 100-nanosecond units
// (as Windows' GetProcessTimes gives it): in the kernel on its behalf, and in its
// own code.
struct ProcessCpuTime {
    uint64_t kernel = 0;
    uint64_t user = 0;
};

// False (time left as it was) when the system cannot tell.
bool ReadProcessCpuTime(ProcessCpuTime& time);

}  // namespace kv
