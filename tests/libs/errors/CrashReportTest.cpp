/*
 * Tests the crash path end to end in forked children: real faults, aborts, a stack overflow and
 * signals sent from outside are reported to the stored hook, and then the process ends by its own
 * signal. Each fault function is in the kv namespace, is not inlined and records the line it
 * faults on, so a test can find its frame, with the shortened source path, in the reported stack.
 * Hooks that use write() alone, a hook that faults, an allocator held locked and a signal ignored
 * from the start check that the process still ends.
 */
#include "libs/errors/AbnormalEnd.h"
#include "libs/errors/CrashHandling.h"
#include "libs/errors/CrashReportHook.h"
#include "libs/heap/AllocatorStack.h"
#include "libs/heap/HeapFault.h"
#include "libs/platform/AlternateSignalStack.h"
#include "libs/platform/FaultSignals.h"
#include "libs/threads/ThreadRecord.h"

#include "CrashChild.h"
#include "CrashHooks.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace kv {

// The faults under test live outside any anonymous namespace so their names
// read plainly in the call stacks; the sanitizers must not catch them first.
#define KV_REAL_FAULT __attribute__((noinline, no_sanitize("undefined", "address")))
// Read through volatile, so the compiler cannot see the null address or the zero divisor and
// remove the faults.
volatile uintptr_t faultAddress = 0;
volatile int divisor = 0;
volatile int sink = 0;

// __LINE__ + 2 is the line of the faulting statement two lines below.
const int kWriteLine = __LINE__ + 2;
KV_REAL_FAULT void WriteAtAddressZero() {
    *reinterpret_cast<volatile int*>(faultAddress) = 1;
    sink = 1;
}

const int kReadLine = __LINE__ + 2;
KV_REAL_FAULT void ReadAtAddressSixteen() {
    sink = *reinterpret_cast<volatile int*>(faultAddress + 16);
    sink = 2;
}

const int kDivideLine = __LINE__ + 2;
KV_REAL_FAULT void DivideByZero() {
    sink = 7 / divisor;
    sink = 3;
}

const int kAbortLine = __LINE__ + 2;
[[gnu::noinline]] void CallAbort() {
    std::abort();
}

const int kEndLine = __LINE__ + 2;
[[gnu::noinline]] void EndAfterFatalError() {
    // Its case expects this to end by an access violation writing at address zero.
    EndProcessAbnormally(kOutOfMemoryMarker);
}

volatile bool keepRecursing = true;

// Each level keeps a 512-byte volatile array and adds to the result after the call, so this is no
// tail call and the stack is used up.
KV_REAL_FAULT int RecurseForEver(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    return keepRecursing ? RecurseForEver(depth + 1) + frame[0] : frame[0];
}

void OverflowTheStack() {
    sink = RecurseForEver(0);
}

namespace {

// Hooks at namespace scope stay valid for the child's whole life.
TextHook textHook;

// Writes the message alone: what() would resolve symbols, which needs the heap.
class MessageHook final : public CrashReportReceiver {
public:
    void Report(ErrorReport& report) override {
        WriteToStandardError(report.message);
        WriteToStandardError("\n");
    }
};
MessageHook messageHook;

// A hook that itself faults.
class FaultingHook final : public CrashReportReceiver {
public:
    // Faults from inside the report.
    void Report(ErrorReport&) override { WriteAtAddressZero(); }
};
FaultingHook faultingHook;

// Runs a fault on a thread of its own, named, with its own alternate stack as
// the launcher's threads have.
void OnNamedThread(const char* name, void (*fault)()) {
    // The lambda holds name and fault by reference; joining before the return keeps them valid.
    std::thread thread([&] {
        // Gives the signal handler a stack to run on when the fault is a stack overflow.
        AlternateSignalStack crashStack;
        SetCurrentThreadName(name);
        fault();
    });
    thread.join();
}

struct FaultCase {
    const char* name;
    std::function<void()> fault;
    int endingSignal;
    std::string firstLine;  // "Thread-*" stands for the unnamed thread's prefix
    std::string function;   // a frame of the test's own that must appear
    int line;               // its line, 0 when not checked
};

void PrintTo(const FaultCase& fault, std::ostream* out) {
    *out << fault.name;
}

// An unnamed thread's prefix holds an id not known beforehand. That prefix is taken from the
// child's first line up to ": " and joined to the rest of the expected line. For example,
// "Thread-4242: integer divide by zero" read and "Thread-*: integer divide by zero" expected give
// the line read.
std::string Expected(const std::string& firstLine, const ChildEnd& end) {
    const std::string unnamed = "Thread-*";
    if (firstLine.rfind(unnamed, 0) != 0)
        return firstLine;
    const std::string got = FirstLine(end.errorText);
    const size_t colon = got.find(": ");
    return colon == std::string::npos ? firstLine : got.substr(0, colon) + firstLine.substr(unnamed.size());
}

const std::string kThisFile = "tests/libs/errors/CrashReportTest.cpp";

class CrashReportTest : public testing::TestWithParam<FaultCase> {};

TEST_P(CrashReportTest, TheHookGetsTheFaultAndItsStackThenTheSignalEndsTheProcess) {
    const FaultCase& fault = GetParam();
    // The hook is stored inside the child, so this process's hook stays as it was.
    const ChildEnd end = RunCrashingChild([&] {
        CrashReportHook.store(&textHook);
        fault.fault();
    });
    ASSERT_TRUE(end.ended) << end.errorText;
    EXPECT_EQ(end.signal, fault.endingSignal) << end.errorText;
    EXPECT_EQ(FirstLine(end.errorText), Expected(fault.firstLine, end)) << end.errorText;
    EXPECT_NE(end.errorText.find("\n,-- callstack (Thread: "), std::string::npos) << end.errorText;
    // The source path with the build's source folder removed.
    const std::string frame = fault.line ? ", " + kThisFile + "(" + std::to_string(fault.line) + "): " + fault.function
                                         : ", " + kThisFile;
    EXPECT_NE(end.errorText.find(frame), std::string::npos) << "no frame " << frame << " in\n" << end.errorText;
    EXPECT_NE(end.errorText.find(": " + fault.function), std::string::npos) << end.errorText;
    // The stack is cut at main, and the text ends with its closing line.
    EXPECT_EQ(end.errorText.find(": main\n"), std::string::npos) << end.errorText;
    // The closing line stands alone between two line feeds.
    EXPECT_NE(end.errorText.find("\n`" + std::string(78, '-') + "\n"), std::string::npos) << end.errorText;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CrashReportTest,
    testing::Values(
        FaultCase{"WriteAtZeroOnDownload", [] { OnNamedThread("Download", WriteAtAddressZero); }, SIGSEGV,
                  "Download: access violation writing (0000000000000000)", "kv::WriteAtAddressZero", kWriteLine},
        FaultCase{"ReadFault", ReadAtAddressSixteen, SIGSEGV, "Thread-*: access violation reading (0000000000000010)",
                  "kv::ReadAtAddressSixteen", kReadLine},
        FaultCase{"IntegerDivisionByZero", DivideByZero, SIGFPE, "Thread-*: integer divide by zero", "kv::DivideByZero",
                  kDivideLine},
        FaultCase{"Abort", CallAbort, SIGABRT, "A fatal signal occured: SIGABRT (0x00000016)", "kv::CallAbort",
                  kAbortLine},
        FaultCase{"EndAfterFatalError", EndAfterFatalError, SIGSEGV,
                  "Thread-*: access violation writing (0000000000000000)", "kv::EndAfterFatalError", kEndLine},
        FaultCase{"StackOverflowOnAWorker", [] { OnNamedThread("Worker", OverflowTheStack); }, SIGSEGV,
                  "Worker: stack overflow", "kv::RecurseForEver", 0}),
    CaseName());

TEST(CrashReportEndTest, WithoutAHookNothingIsWrittenAndTheSignalEndsTheProcess) {
    for (auto fault : {WriteAtAddressZero, CallAbort, DivideByZero}) {
        const ChildEnd end = RunCrashingChild(fault);
        ASSERT_TRUE(end.ended);
        EXPECT_NE(end.signal, 0);
        EXPECT_EQ(end.errorText, "");
    }
}

TEST(CrashReportEndTest, SignalsSentByAnotherProcessEndItPromptly) {
    // Each signal goes to a child that has stored a hook and waits in pause(), and must end it by
    // that same signal within 5 seconds.
    for (int sent : {SIGSEGV, SIGABRT}) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            CrashReportHook.store(&messageHook);
            // The byte tells the parent the hook is stored before the signal is sent.
            ssize_t ignored = write(ready[1], "r", 1);
            (void)ignored;
            for (;;)
                pause();
        }
        char byte;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        close(ready[1]);
        kill(pid, sent);
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        pid_t reaped = 0;
        // Checks every 10 ms until the child is reaped or the deadline passes; a child still
        // running then is killed and the case fails.
        while ((reaped = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            usleep(10000);
        if (reaped != pid) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            FAIL() << "still running after signal " << sent;
        }
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sent) << sent;
    }
}

// A signal ignored when the process started (as a shell starts its background
// jobs, or a parent that ignored it) must still end the process once reported.
TEST(CrashReportEndTest, ASignalIgnoredAtTheStartStillEndsTheProcessAfterItsReport) {
    struct Case {
        const char* name;
        int signal;
        void (*fault)();
        const char* firstLine;
    };
    const Case cases[] = {
        {"abort raised", SIGABRT, [] { raise(SIGABRT); }, "A fatal signal occured: SIGABRT (0x00000016)"},
        {"access fault sent", SIGSEGV, [] { kill(getpid(), SIGSEGV); }, "access violation"},
        {"access fault", SIGSEGV, WriteAtAddressZero, "access violation writing"},
        {"division fault", SIGFPE, DivideByZero, "integer divide by zero"},
    };
    for (const Case& c : cases) {
        const ChildEnd end = RunCrashingChild(
            [&c] {
                // Removed and installed again with the signal ignored, so the installation finds
                // the signal ignored, as it would at process start.
                RemoveCrashHandling();
                std::signal(c.signal, SIG_IGN);
                InstallCrashHandling();
                CrashReportHook.store(&messageHook);
                c.fault();
                // Reached only if the process runs on after the report; its absence shows the
                // process ended.
                WriteToStandardError("ran on\n");
            },
            10000);
        ASSERT_TRUE(end.ended) << c.name;
        EXPECT_EQ(end.signal, c.signal) << c.name << ": " << end.errorText;
        EXPECT_NE(FirstLine(end.errorText).find(c.firstLine), std::string::npos) << c.name << ": " << end.errorText;
        EXPECT_EQ(end.errorText.find("ran on"), std::string::npos) << c.name;
    }
}

// An allocator whose lock the crashing thread holds: any allocation in the
// crash path would wait on it for ever.
class LockedAllocator final : public Allocator {
public:
    void* Alloc(uint64_t size, uint32_t, uint32_t) override {
        // Every call takes the lock, so while the test holds it any allocation blocks.
        std::lock_guard hold(lock);
        return std::malloc(size);
    }
    void* AllocAligned(uint64_t size, uint32_t, uint64_t alignment, uint32_t) override {
        std::lock_guard hold(lock);
        void* block = nullptr;
        // posix_memalign needs an alignment of at least sizeof(void*), so smaller values are
        // raised to that.
        return posix_memalign(&block, alignment < sizeof(void*) ? sizeof(void*) : alignment, size) == 0 ? block
                                                                                                        : nullptr;
    }
    void Free(void* block, uint32_t) override {
        std::lock_guard hold(lock);
        std::free(block);
    }
    void FreeAligned(void* block, uint32_t) override { Free(block, 0); }

    std::mutex lock;
};

TEST(CrashReportEndTest, ACrashWhileTheHeapIsLockedStillEndsTheProcess) {
    for (auto fault : {WriteAtAddressZero, CallAbort}) {
        const ChildEnd end = RunCrashingChild(
            [fault] {
                static LockedAllocator allocator;
                CrashReportHook.store(&messageHook);
                AllocatorStack::Instance().allocators.Push(&allocator);
                // Locked on the crashing thread before the fault; a crash path that allocates
                // would wait for ever and run into the time-out.
                allocator.lock.lock();
                fault();
            },
            10000);
        ASSERT_TRUE(end.ended) << "hung: " << end.errorText;
        EXPECT_NE(end.signal, 0);
        // Either the abort's message or the access violation's must appear, written without using
        // the heap.
        EXPECT_TRUE(end.errorText.rfind("A fatal signal occured: SIGABRT", 0) == 0 ||
                    end.errorText.find("access violation writing") != std::string::npos)
            << end.errorText;
    }
}

TEST(CrashReportEndTest, AFaultInsideTheHookEndsTheProcess) {
    for (auto fault : {WriteAtAddressZero, CallAbort}) {
        const ChildEnd end = RunCrashingChild(
            [fault] {
                CrashReportHook.store(&faultingHook);
                fault();
            },
            10000);
        ASSERT_TRUE(end.ended) << "hung";
        // For both the write fault and the abort, the hook's own fault ends the process by
        // SIGSEGV.
        EXPECT_EQ(end.signal, SIGSEGV);
    }
}

TEST(CrashReportEndTest, TheHandlersAreInstalledFromTheStartAndRemovedAfterAReport) {
    EXPECT_TRUE(FaultSignalsInstalled());
    // SA_ONSTACK runs the handler on the alternate stack, and SA_SIGINFO gives it the fault
    // details.
    struct sigaction now {};
    sigaction(SIGSEGV, nullptr, &now);
    EXPECT_TRUE(now.sa_flags & SA_ONSTACK);
    EXPECT_TRUE(now.sa_flags & SA_SIGINFO);
    const ChildEnd end = RunCrashingChild([] {
        // Run in a child so removing the handlers leaves this process as it is; exit code 0 means
        // they were removed.
        OnFatalSignal(22);
        _exit(FaultSignalsInstalled() ? 1 : 0);
    });
    EXPECT_EQ(end.exitCode, 0);
}

}  // namespace

}  // namespace kv
