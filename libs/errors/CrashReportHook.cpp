#include "libs/errors/CrashReportHook.h"

namespace kv {

constinit std::atomic<CrashReportReceiver*> CrashReportHook{nullptr};

namespace {
// Set while this thread runs the receiver; read in signal handlers, so a plain
// flag of the thread's own.
constinit thread_local bool insideHook = false;

struct InsideHook {
    InsideHook() { insideHook = true; }
    ~InsideHook() { insideHook = false; }
    InsideHook(const InsideHook&) = delete;
    InsideHook& operator=(const InsideHook&) = delete;
};
}  // namespace

void ReportToHook(ErrorReport& report) {
    CrashReportReceiver* hook = CrashReportHook.load();
    if (hook == nullptr || insideHook)
        return;
    InsideHook inside;
    hook->Report(report);
}

}  // namespace kv
