/*
 * Checks DescribeFaultSignal, which turns a signal number, its siginfo_t and the interrupted
 * ucontext_t into a FaultRecord. The code comes from the signal and si_code, and the record's
 * address comes from the context's instruction pointer. For SIGSEGV, two information words hold
 * the access kind, read from the context's REG_ERR bits, and the data address, taken from si_addr.
 * Info and Context build those inputs, and Context fixes the stack and instruction pointers to
 * known values. Signals sent by a process, told apart by SignalWasSent, are checked on their own.
 */
#include "libs/platform/FaultRecord.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ucontext.h>
#include <unistd.h>

namespace kv {

namespace {

constexpr uint64_t kStack = 0x7ffff0000000;
constexpr uint64_t kInstruction = 0x555555001234;

siginfo_t Info(int code, uint64_t address) {
    siginfo_t info{};
    info.si_code = code;
    info.si_addr = reinterpret_cast<void*>(address);
    return info;
}

// Only the error bits vary per call; the stack and instruction pointers are always kStack and
// kInstruction.
ucontext_t Context(uint64_t pageFaultBits) {
    ucontext_t context{};
    context.uc_mcontext.gregs[REG_ERR] = static_cast<greg_t>(pageFaultBits);
    context.uc_mcontext.gregs[REG_RSP] = static_cast<greg_t>(kStack);
    context.uc_mcontext.gregs[REG_RIP] = static_cast<greg_t>(kInstruction);
    return context;
}

uint32_t Code(FaultCode code) {
    return static_cast<uint32_t>(code);
}

}  // namespace

TEST(FaultRecordTest, SignalAndCodeNameTheFault) {
    struct Case {
        int signal;
        int siCode;
        FaultCode code;
    };
    // BUS_ADRERR and BUS_OBJERR both give InPageError, and ILL_PRVOPC and ILL_PRVREG both give
    // PrivilegedInstruction, so the mapping is not one to one.
    const Case cases[] = {
        {SIGFPE, FPE_INTDIV, FaultCode::IntegerDivideByZero},   {SIGFPE, FPE_INTOVF, FaultCode::IntegerOverflow},
        {SIGFPE, FPE_FLTDIV, FaultCode::FloatDivideByZero},     {SIGFPE, FPE_FLTOVF, FaultCode::FloatOverflow},
        {SIGFPE, FPE_FLTUND, FaultCode::FloatUnderflow},        {SIGFPE, FPE_FLTRES, FaultCode::FloatInexactResult},
        {SIGFPE, FPE_FLTINV, FaultCode::FloatInvalidOperation}, {SIGFPE, FPE_FLTSUB, FaultCode::ArrayBoundsExceeded},
        {SIGBUS, BUS_ADRALN, FaultCode::DatatypeMisalignment},  {SIGBUS, BUS_ADRERR, FaultCode::InPageError},
        {SIGBUS, BUS_OBJERR, FaultCode::InPageError},           {SIGILL, ILL_ILLOPC, FaultCode::IllegalInstruction},
        {SIGILL, ILL_PRVOPC, FaultCode::PrivilegedInstruction}, {SIGILL, ILL_PRVREG, FaultCode::PrivilegedInstruction},
        {SIGSEGV, SEGV_MAPERR, FaultCode::AccessViolation},     {SIGSEGV, SEGV_ACCERR, FaultCode::AccessViolation},
    };
    const ucontext_t context = Context(0);
    for (const Case& c : cases) {
        // si_addr is 0x40, yet the expected address is kInstruction: the record's address is the
        // faulting instruction, not the data address.
        const FaultRecord record = DescribeFaultSignal(c.signal, Info(c.siCode, 0x40), &context);
        EXPECT_EQ(record.code, Code(c.code)) << c.signal << " " << c.siCode;
        EXPECT_EQ(record.address, kInstruction);
    }
}

TEST(FaultRecordTest, AccessKindComesFromThePageFaultBits) {
    struct Case {
        uint64_t bits;
        AccessKind kind;
    };
    // 0x7 differs from 0x6 only in its lowest bit and still gives Write.
    const Case cases[] = {
        {0x4, AccessKind::Read}, {0x6, AccessKind::Write}, {0x7, AccessKind::Write}, {0x14, AccessKind::Execute}};
    for (const Case& c : cases) {
        const ucontext_t context = Context(c.bits);
        const FaultRecord record = DescribeFaultSignal(SIGSEGV, Info(SEGV_MAPERR, 0x10), &context);
        ASSERT_EQ(record.informationCount, 2u);
        EXPECT_EQ(record.information[0], static_cast<uint64_t>(c.kind)) << c.bits;
        EXPECT_EQ(record.information[1], 0x10u);
    }
}

TEST(FaultRecordTest, AFaultBesideTheStackPointerIsAStackOverflow) {
    const ucontext_t context = Context(0x6);
    // Faults 8 and 4096 bytes below the stack pointer, and 1000 above it, count as stack overflow,
    // while 65536 below stays an access violation.
    for (uint64_t address : {kStack - 8, kStack - 4096, kStack + 1000})
        EXPECT_EQ(DescribeFaultSignal(SIGSEGV, Info(SEGV_ACCERR, address), &context).code,
                  Code(FaultCode::StackOverflow));
    EXPECT_EQ(DescribeFaultSignal(SIGSEGV, Info(SEGV_ACCERR, kStack - 65536), &context).code,
              Code(FaultCode::AccessViolation));
}

TEST(FaultRecordTest, SentSignalsNameNoAddress) {
    const ucontext_t context = Context(0x6);
    // EndWithCrashSignal: queued by this process, read as a write at address 0.
    siginfo_t queued{};
    queued.si_code = SI_QUEUE;
    queued.si_pid = getpid();
    FaultRecord record = DescribeFaultSignal(SIGSEGV, queued, &context);
    EXPECT_EQ(record.code, Code(FaultCode::AccessViolation));
    EXPECT_EQ(record.information[0], static_cast<uint64_t>(AccessKind::Write));
    EXPECT_EQ(record.information[1], 0u);

    siginfo_t killed{};
    killed.si_code = SI_USER;
    killed.si_pid = getpid() + 1;
    // The context holds 0x6, which a kernel fault reads as Write, yet a signal sent by another
    // process gives Other, so a sent signal's kind does not come from the page-fault bits.
    record = DescribeFaultSignal(SIGSEGV, killed, &context);
    EXPECT_EQ(record.information[0], static_cast<uint64_t>(AccessKind::Other));
    EXPECT_EQ(record.information[1], 0u);
    EXPECT_TRUE(SignalWasSent(killed));
    EXPECT_FALSE(SignalWasSent(Info(SEGV_MAPERR, 0)));
    // SI_USER matches none of the FPE_ codes, and the code comes out Unknown.
    EXPECT_EQ(DescribeFaultSignal(SIGFPE, killed, &context).code, Code(FaultCode::Unknown));
}

TEST(FaultRecordTest, ReportedSignalNumbers) {
    // SIGSEGV and SIGFPE keep their Linux numbers 11 and 8, while SIGABRT is reported as 22 rather
    // than 6.
    EXPECT_EQ(ReportedSignalNumber(SIGABRT), 22);
    EXPECT_EQ(ReportedSignalNumber(SIGSEGV), 11);
    EXPECT_EQ(ReportedSignalNumber(SIGFPE), 8);
}

}  // namespace kv
