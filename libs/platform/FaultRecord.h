#pragma once
#include <csignal>
#include <cstdint>

namespace kv {

// A fault described the way the crash reports name faults: an exception code,
// where it happened and up to 15 information words (for an access fault: the
// access kind, then the address touched).
struct FaultRecord {
    static constexpr uint32_t MaxInformation = 15;

    uint32_t code = 0;
    uint64_t address = 0;  // the instruction that failed
    uint32_t informationCount = 0;
    uint64_t information[MaxInformation] = {};
};

// The exception codes a fault signal maps to.
enum class FaultCode : uint32_t {
    Unknown = 0,
    DatatypeMisalignment = 0x80000002,
    AccessViolation = 0xC0000005,
    InPageError = 0xC0000006,
    IllegalInstruction = 0xC000001D,
    ArrayBoundsExceeded = 0xC000008C,
    FloatDenormalOperand = 0xC000008D,
    FloatDivideByZero = 0xC000008E,
    FloatInexactResult = 0xC000008F,
    FloatInvalidOperation = 0xC0000090,
    FloatOverflow = 0xC0000091,
    FloatUnderflow = 0xC0000093,
    IntegerDivideByZero = 0xC0000094,
    IntegerOverflow = 0xC0000095,
    PrivilegedInstruction = 0xC0000096,
    StackOverflow = 0xC00000FD,
};

// The first information word of an access fault.
enum class AccessKind : uint64_t { Read = 0, Write = 1, Execute = 8, Other = 2 };

// The record of a fault signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE) from what the
// handler was given; context is the handler's ucontext. A SIGSEGV that
// `EndWithCrashSignal` queued reads as a write at address 0. Allocates nothing.
FaultRecord DescribeFaultSignal(int signal, const siginfo_t& info, const void* context);

// The number the reports show for a signal: the numbers of the C runtime the
// report texts were made for (SIGABRT is 22 there), the others as they are.
int32_t ReportedSignalNumber(int signal);

// Whether the signal was sent (kill, raise, abort, `EndWithCrashSignal`) rather
// than raised by the instruction that ran.
bool SignalWasSent(const siginfo_t& info);

// The interrupted thread's program counter and stack pointer in a handler's context.
uint64_t ContextProgramCounter(const void* context);
uint64_t ContextStackPointer(const void* context);

}  // namespace kv
