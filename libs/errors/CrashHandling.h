#pragma once
#include "libs/errors/ErrorReport.h"
#include "libs/platform/FaultRecord.h"

#include <cstdint>

namespace kv {

// A fault as the crash handling is given it: the record and the interrupted
// thread's context (the signal handler's ucontext; may be null).
struct ExceptionPointers {
    const FaultRecord* record = nullptr;
    const void* context = nullptr;
};

// The names the reports use.
const char* SignalName(int32_t reportedSignal);
const char* ExceptionName(uint32_t code);
const char* AccessKindText(uint64_t kind);

// The report of a fault: "thread: name", for an access fault the access kind
// and the address touched, and the stack of the faulting thread.
ErrorReport DescribeException(const ExceptionPointers& exception, uint32_t code);

// Reports a fault to the hook (when one is set). Returns 0: the process's own
// handling of the fault follows.
int32_t TopLevelExceptionFilter(const ExceptionPointers& exception);

// Reports a fatal signal (reportedSignal in the numbering of the report texts)
// to the hook and removes the crash handling; context as for a fault.
void OnFatalSignal(int32_t reportedSignal, const void* context = nullptr);

// The runtime's crash handling: handlers for faults and SIGABRT that run on
// the thread's alternate stack. Installed first and removed last (the runtime's
// start and end).
void InstallCrashHandling();
void RemoveCrashHandling();

}  // namespace kv
