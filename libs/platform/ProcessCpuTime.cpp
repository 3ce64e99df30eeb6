/*
 * Reads this process's kernel and user processor time from getrusage and converts each to
 * 100-nanosecond units.
 */
#include "libs/platform/ProcessCpuTime.h"

#include <sys/resource.h>

namespace kv {

namespace {
uint64_t HundredNanoseconds(const timeval& t) {
    // Each second is 10000000 units and each microsecond is 10: 2 s and 500 µs give 20000000 +
    // 5000 = 20005000.
    return static_cast<uint64_t>(t.tv_sec) * 10000000u + static_cast<uint64_t>(t.tv_usec) * 10u;
}
}  // namespace

bool ReadProcessCpuTime(ProcessCpuTime& time) {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return false;
    time.kernel = HundredNanoseconds(usage.ru_stime);
    time.user = HundredNanoseconds(usage.ru_utime);
    return true;
}

}  // namespace kv
