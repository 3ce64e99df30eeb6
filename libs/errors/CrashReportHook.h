#pragma once
#include "libs/errors/ErrorReport.h"

#include <atomic>

namespace kv {

// Receives the reports of crashes and fatal errors. Report runs on the failing
// thread, in a signal handler when the process crashed: what it does there
// must not wait for other threads; asking the report for `what` resolves
// symbols, which needs the heap and a large stack.
class CrashReportReceiver {
public:
    virtual void Report(ErrorReport& report) = 0;

protected:
    ~CrashReportReceiver() = default;
};

// The process's receiver; null (nobody is told) unless set.
extern constinit std::atomic<CrashReportReceiver*> CrashReportHook;

// Hands the report to the receiver, when one is set and this thread is not
// inside it already. A report made from within the receiver (its own work
// failed fatally, as when building the text runs out of memory) is dropped:
// entered again it would fail the same way, once more for every call, until
// the stack overflows.
void ReportToHook(ErrorReport& report);

}  // namespace kv
