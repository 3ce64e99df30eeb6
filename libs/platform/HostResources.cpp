/*
 * Asks the kernel for the online processor count and the total RAM.
 */
#include "libs/platform/HostResources.h"

#include <sys/sysinfo.h>
#include <unistd.h>

namespace kv {

uint32_t OnlineProcessorCount() {
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<uint32_t>(n) : 1u;
}

uint64_t TotalPhysicalMemory() {
    struct sysinfo info {};
    if (sysinfo(&info) != 0)
        return 0;
    // totalram counts units of mem_unit bytes; a unit of 0 is taken as 1.
    return static_cast<uint64_t>(info.totalram) * (info.mem_unit ? info.mem_unit : 1);
}

}  // namespace kv
