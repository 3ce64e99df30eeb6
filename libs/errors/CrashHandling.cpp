/*
 * Turns faults and fatal signals into ErrorReports and hands them to the crash-report hook.
 * InstallCrashHandling registers two callbacks with the platform signal layer. OnFaultSignal
 * converts a fault signal into a FaultRecord and sends it through TopLevelExceptionFilter, which
 * builds the text with DescribeException. OnAbortSignal goes to OnFatalSignal, which reports the
 * signal and then removes the crash handling. The name tables map the reported codes to the words
 * the report texts use.
 */
#include "libs/errors/CrashHandling.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "libs/errors/CrashReportHook.h"
#include "libs/errors/CrashThreadIdentity.h"
#include "libs/platform/FaultSignals.h"

namespace kv {

namespace {

struct SignalRow {
    int32_t number;
    const char* name;
};

// Searched by SignalName; the numbers are in the numbering the report texts use, not necessarily
// the host's signal numbers.
constexpr SignalRow kSignalNames[] = {
    {2, "SIGINT"}, {4, "SIGILL"}, {8, "SIGFPE"}, {11, "SIGSEGV"}, {15, "SIGTERM"}, {22, "SIGABRT"},
};

struct ExceptionRow {
    uint32_t code;
    const char* name;
};

// Searched linearly by ExceptionName; a code missing from the table reads "unknown".
constexpr ExceptionRow kExceptionNames[] = {
    {0x80000002, "datatype Misalignment"},
    {0x80000003, "breakpoint"},
    {0x80000004, "single step"},
    {0xC0000005, "access violation"},
    {0xC0000006, "in-page error"},
    {0xC000001D, "illegal instruction"},
    {0xC0000025, "non-continuable exception"},
    {0xC0000026, "invalid disposition"},
    {0xC000008C, "array bounds exceeded"},
    {0xC000008D, "float denormal operand"},
    {0xC000008E, "float divide by zero"},
    {0xC000008F, "inexact float result"},
    {0xC0000090, "invalid float operation"},
    {0xC0000091, "float overflow"},
    {0xC0000092, "float stack check"},
    {0xC0000093, "float underflow"},
    {0xC0000094, "integer divide by zero"},
    {0xC0000095, "integer overflow"},
    {0xC0000096, "private instruction"},
    {0xC00000FD, "stack overflow"},
};

// The record's last information word set to 1 marks a fault that is not a crash.
constexpr uint64_t kNotACrash = 1;

// The record is built on this handler's stack, and the filter only reads it during the call, so
// its address stays valid.
void OnFaultSignal(int signal, const siginfo_t& info, const void* context) {
    const FaultRecord record = DescribeFaultSignal(signal, info, context);
    TopLevelExceptionFilter(ExceptionPointers{&record, context});
}

// The siginfo is not needed; only the signal number, converted to the report numbering, and the
// context are passed on.
void OnAbortSignal(int signal, const siginfo_t&, const void* context) {
    OnFatalSignal(ReportedSignalNumber(signal), context);
}

}  // namespace

const char* SignalName(int32_t reportedSignal) {
    for (const SignalRow& row : kSignalNames)
        if (row.number == reportedSignal)
            return row.name;
    return "Unknown";
}

const char* ExceptionName(uint32_t code) {
    for (const ExceptionRow& row : kExceptionNames)
        if (row.code == code)
            return row.name;
    return "unknown";
}

// The result is appended directly after the exception name, hence the leading blank; for example,
// kind 1 gives "access violation writing (...)".
const char* AccessKindText(uint64_t kind) {
    switch (kind) {
    case 0: return " reading";
    case 1: return " writing";
    case 8: return " because of data execution prevention";
    default: return " at";
    }
}

// Builds "Render: access violation writing (0000000000000010)" for a thread named Render whose
// record has information[0] = 1 and information[1] = 0x10. An unnamed thread shows as
// "Thread-<id>: ". Only access violations with a record get the access kind and address.
ErrorReport DescribeException(const ExceptionPointers& exception, uint32_t code) {
    char text[256];
    int length;
    const char* name = CrashThreadName();
    if (name[0] != '\0')
        length = std::snprintf(text, sizeof text, "%s: ", name);
    else
        length = std::snprintf(text, sizeof text, "Thread-%" PRIu64 ": ", CrashThreadId());
    // Clamps the written count so that a truncated or failed snprintf leaves `used` inside the
    // buffer for the next append.
    size_t used = length < 0 ? 0 : std::min(static_cast<size_t>(length), sizeof text - 1);
    length = std::snprintf(text + used, sizeof text - used, "%s", ExceptionName(code));
    // On an encoding error `used` keeps its old value, and the next append overwrites from there.
    used = length < 0 ? used : std::min(used + static_cast<size_t>(length), sizeof text - 1);
    const FaultRecord* record = exception.record;
    if (code == static_cast<uint32_t>(FaultCode::AccessViolation) && record != nullptr)
        std::snprintf(text + used, sizeof text - used, "%s (%016" PRIX64 ")", AccessKindText(record->information[0]),
                      record->information[1]);
    // The text goes in as a "%s" argument, so a thread name containing '%' is not read as a format
    // directive.
    return ErrorReport::FromContext(exception.context, "%s", text);
}

int32_t TopLevelExceptionFilter(const ExceptionPointers& exception) {
    // Every path returns 0. A missing record, or one whose last information word marks it as not a
    // crash, is ignored without a report.
    if (exception.record == nullptr || exception.record->information[FaultRecord::MaxInformation - 1] == kNotACrash)
        return 0;
    ErrorReport report = DescribeException(exception, exception.record->code);
    ReportToHook(report);
    return 0;
}

void OnFatalSignal(int32_t reportedSignal, const void* context) {
    BackTrace backTrace;
    // With a context, the unwinder starts in the interrupted code; without one, it starts here,
    // inside the handler.
    if (context != nullptr)
        CaptureSignalBackTrace(backTrace, context);
    else
        CaptureBackTrace(backTrace, 0);
    // The reported number appears both as a name and as eight hex digits; for example, 11 gives
    // "SIGSEGV (0x0000000B)".
    ErrorReport report(backTrace, "A fatal signal occured: %s (0x%08X)", SignalName(reportedSignal),
                       static_cast<uint32_t>(reportedSignal));
    ReportToHook(report);
    // The signal's own action follows once the handler returns.
    RemoveCrashHandling();
}

void InstallCrashHandling() {
    // Both callbacks are given at once; the fault path and the abort path take different routes to
    // the hook.
    InstallFaultSignals(FaultSignalCallbacks{OnFaultSignal, OnAbortSignal});
}

void RemoveCrashHandling() {
    RemoveFaultSignals();
}

}  // namespace kv
