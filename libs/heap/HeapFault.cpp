#include "libs/heap/HeapFault.h"

#include "libs/platform/CrashSignal.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <utility>

namespace kv {

namespace {
// Heap faults always carry a message and an expression.
void ReportToStandardError(const char* expression, const char* file, int32_t line, const char* message) {
    std::fprintf(stderr, "** FATAL ERROR **%s\n%s(%" PRId32 "): %s\n", message, file, line, expression);
    std::fflush(stderr);
}

constinit std::atomic<HeapFaultReport> faultReport{ReportToStandardError};

// Set once this thread has begun a fault report. The report runs code of others
// (the error handler, the crash-report hook) that may allocate again and fail
// again: that second fault ends the process at once rather than report again,
// which would fail the same way, deeper each time.
constinit thread_local bool reporting = false;

[[noreturn]] void End(const char* expression, const char* file, int32_t line, const char* message,
                      uint32_t marker) {
    if (!std::exchange(reporting, true))
        faultReport.load()(expression, file, line, message);
    EndWithCrashSignal(marker);
}
}  // namespace

// Messages are formatted on the stack: the heap may be what failed.

void EndOutOfMemory(uint64_t size, uint64_t alignment) {
    char message[1024];
    std::snprintf(message, sizeof message, "Failed to allocate %llu bytes with alignment %llu",
                  static_cast<unsigned long long>(size), static_cast<unsigned long long>(alignment));
    End("pMem", "libs/heap/NewCustom", 105, message, kOutOfMemoryMarker);
}

void EndPoolMisuse(const char* message, const void* address) {
    char text[1024];
    std::snprintf(text, sizeof text, "%s (%p)", message, address);
    End("pool", "libs/heap/BlockPool", 0, text, kPoolMisuseMarker);
}

void SetHeapFaultReport(HeapFaultReport report) {
    faultReport.store(report ? report : ReportToStandardError);
}

}  // namespace kv
