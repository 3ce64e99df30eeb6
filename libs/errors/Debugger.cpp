/*
 * Detects an attached tracer by reading this process's TracerPid from /proc and raises SIGTRAP
 * only when that value is non-zero.
 */
#include "libs/errors/Debugger.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kv {

bool DebuggerAttached() {
    // The "e" mode opens the file close-on-exec under glibc. If the file cannot be opened, the
    // function reports no debugger.
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (!status)
        return false;
    char line[256];
    long tracer = 0;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "TracerPid:", 10) == 0) {
            // strtol skips the tab after the colon. A missing TracerPid line leaves tracer at 0,
            // which means no debugger.
            tracer = std::strtol(line + 10, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return tracer != 0;
}

void BreakIntoDebugger() {
    if (DebuggerAttached())
        raise(SIGTRAP);
}

}  // namespace kv
