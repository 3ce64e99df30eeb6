#include "libs/platform/FaultRecord.h"

#include <ucontext.h>
#include <unistd.h>

namespace kv {

namespace {

// Page-fault error bits the kernel reports with SIGSEGV.
constexpr uint64_t kPageFaultWrite = 1u << 1;
constexpr uint64_t kPageFaultInstruction = 1u << 4;

// A fault this close to the stack pointer is the stack running out of room:
// a push below it, or a large frame touched above it.
constexpr uint64_t kBelowStackPointer = 4096;
constexpr uint64_t kAboveStackPointer = 64 * 1024;

struct CodeRow {
    int signal;
    int siCode;
    FaultCode code;
};

// The signal and si_code pairs that name a fault; a signal's other codes take
// the code of its row with siCode 0.
constexpr CodeRow kCodes[] = {
    {SIGBUS, BUS_ADRALN, FaultCode::DatatypeMisalignment},
    {SIGBUS, 0, FaultCode::InPageError},
    {SIGILL, ILL_PRVOPC, FaultCode::PrivilegedInstruction},
    {SIGILL, ILL_PRVREG, FaultCode::PrivilegedInstruction},
    {SIGILL, 0, FaultCode::IllegalInstruction},
    {SIGFPE, FPE_INTDIV, FaultCode::IntegerDivideByZero},
    {SIGFPE, FPE_INTOVF, FaultCode::IntegerOverflow},
    {SIGFPE, FPE_FLTDIV, FaultCode::FloatDivideByZero},
    {SIGFPE, FPE_FLTOVF, FaultCode::FloatOverflow},
    {SIGFPE, FPE_FLTUND, FaultCode::FloatUnderflow},
    {SIGFPE, FPE_FLTRES, FaultCode::FloatInexactResult},
    {SIGFPE, FPE_FLTINV, FaultCode::FloatInvalidOperation},
    {SIGFPE, FPE_FLTSUB, FaultCode::ArrayBoundsExceeded},
    {SIGFPE, 0, FaultCode::Unknown},
    {SIGSEGV, 0, FaultCode::AccessViolation},
};

FaultCode CodeOf(int signal, int siCode) {
    for (const CodeRow& row : kCodes)
        if (row.signal == signal && (row.siCode == siCode || row.siCode == 0))
            return row.code;
    return FaultCode::Unknown;
}

const mcontext_t& MachineContext(const void* context) {
    return static_cast<const ucontext_t*>(context)->uc_mcontext;
}

AccessKind AccessKindOf(const void* context) {
    if (context == nullptr)
        return AccessKind::Other;
    const uint64_t error = static_cast<uint64_t>(MachineContext(context).gregs[REG_ERR]);
    if (error & kPageFaultInstruction)
        return AccessKind::Execute;
    return (error & kPageFaultWrite) ? AccessKind::Write : AccessKind::Read;
}

bool NearStackPointer(uint64_t address, const void* context) {
    if (context == nullptr)
        return false;
    const uint64_t stack = ContextStackPointer(context);
    return address + kBelowStackPointer >= stack && address < stack + kAboveStackPointer;
}

bool QueuedBySelf(const siginfo_t& info) {
    return info.si_code == SI_QUEUE && info.si_pid == getpid();
}

void SetAccess(FaultRecord& record, AccessKind kind, uint64_t address) {
    record.informationCount = 2;
    record.information[0] = static_cast<uint64_t>(kind);
    record.information[1] = address;
}

}  // namespace

bool SignalWasSent(const siginfo_t& info) {
    return info.si_code <= 0;
}

FaultRecord DescribeFaultSignal(int signal, const siginfo_t& info, const void* context) {
    FaultRecord record;
    record.address = context ? ContextProgramCounter(context) : 0;
    if (signal == SIGSEGV && QueuedBySelf(info)) {
        // The abnormal end after a fatal error: a store to address 0.
        record.code = static_cast<uint32_t>(FaultCode::AccessViolation);
        SetAccess(record, AccessKind::Write, 0);
        return record;
    }
    if (SignalWasSent(info)) {
        // Sent by another process or raised: no instruction and no address to name.
        record.code = static_cast<uint32_t>(CodeOf(signal, 0));
        if (signal == SIGSEGV)
            SetAccess(record, AccessKind::Other, 0);
        return record;
    }
    const uint64_t address = reinterpret_cast<uint64_t>(info.si_addr);
    if (signal == SIGSEGV && NearStackPointer(address, context)) {
        record.code = static_cast<uint32_t>(FaultCode::StackOverflow);
        return record;
    }
    record.code = static_cast<uint32_t>(CodeOf(signal, info.si_code));
    if (signal == SIGSEGV)
        SetAccess(record, AccessKindOf(context), address);
    return record;
}

int32_t ReportedSignalNumber(int signal) {
    constexpr int32_t kReportedAbort = 22;
    return signal == SIGABRT ? kReportedAbort : signal;
}

uint64_t ContextProgramCounter(const void* context) {
    return static_cast<uint64_t>(MachineContext(context).gregs[REG_RIP]);
}

uint64_t ContextStackPointer(const void* context) {
    return static_cast<uint64_t>(MachineContext(context).gregs[REG_RSP]);
}

}  // namespace kv
