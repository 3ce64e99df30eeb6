/*
 * Tests AppErrorHandler, which is the current error handler while it lives and passes each fatal
 * error to the stored crash report hook. Every fatal error here goes through ReportFatalFromHere,
 * so each report has the same source prefix and a stack whose first frame is that function. Tests
 * that end the process run in a forked child through RunCrashingChild and check its standard
 * error; the rest report in this process to a RecordingHook. A report removes the fault signal
 * handlers, so the fixture clears the hook and installs the handling again after each test.
 */
#include "libs/errors/AppErrorHandler.h"
#include "libs/errors/CrashHandling.h"
#include "libs/errors/CrashReportHook.h"
#include "libs/errors/Logger.h"
#include "libs/errors/StderrErrorHandler.h"
#include "libs/heap/AllocatorStack.h"
#include "libs/platform/FaultSignals.h"

#include "tests/libs/heap/ExhaustedAllocator.h"

#include "CrashChild.h"
#include "CrashHooks.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <unistd.h>

namespace kv {

// Outside an anonymous namespace, so its name reads plainly in the stack.
[[gnu::noinline]] void ReportFatalFromHere(const char* expression, const char* message) {
    CurrentErrorHandler.load()->OnFatal(expression, "libs/heap/NewCustom", 105, 0, message);
}

namespace {

class AppErrorHandlerTest : public testing::Test {
protected:
    // Tests store hooks that live on their own stack and reports remove the fault handlers;
    // undoing both keeps a later test from seeing a dangling hook or no handling.
    void TearDown() override {
        CrashReportHook.store(nullptr);
        InstallCrashHandling();
    }
};

}  // namespace

// Construction makes the handler current and remembers the one it replaced; destruction puts that
// one back.
TEST_F(AppErrorHandlerTest, IsCurrentWhileItLivesAndKeepsTheLogger) {
    ErrorHandler* before = CurrentErrorHandler.load();
    {
        AppErrorHandler handler(Logger::Instance());
        EXPECT_EQ(CurrentErrorHandler.load(), &handler);
        EXPECT_EQ(handler.previous, before);
        EXPECT_EQ(handler.logger, &Logger::Instance());
    }
    EXPECT_EQ(CurrentErrorHandler.load(), before);
}

TEST_F(AppErrorHandlerTest, WithoutAHookAFatalErrorDoesNothingAndLeavesTheCrashHandling) {
    AppErrorHandler handler(Logger::Instance());
    // With no hook stored the fatal error is not reported and does not end the process, so the
    // fault handlers stay in place.
    ReportFatalFromHere("pMem", "lost");
    EXPECT_TRUE(FaultSignalsInstalled());
}

TEST_F(AppErrorHandlerTest, AFatalErrorGoesToTheHookWithItsStackThenTheCrashHandlingGoes) {
    AppErrorHandler handler(Logger::Instance());
    RecordingHook hook;
    CrashReportHook.store(&hook);
    // The message joins the prefix, the expression and the message, with " - " between the last
    // two.
    ReportFatalFromHere("pMem", "Failed to allocate 5 bytes with alignment 16");
    EXPECT_EQ(hook.reports, 1);
    EXPECT_EQ(hook.message, "libs/heap/NewCustom(105) pMem - Failed to allocate 5 bytes with alignment 16");
    // The stack starts at the handler's caller.
    const size_t firstFrame = hook.text.find("\n| ");
    ASSERT_NE(firstFrame, std::string::npos) << hook.text;
    // Takes the text from just after the first frame's line feed up to the next line feed, which
    // is that frame's line alone.
    const std::string firstLine = hook.text.substr(firstFrame + 1,
                                                   hook.text.find('\n', firstFrame + 1) - firstFrame - 1);
    EXPECT_NE(firstLine.find(": kv::ReportFatalFromHere"), std::string::npos) << hook.text;
    EXPECT_NE(hook.text.find(", tests/libs/errors/AppErrorHandlerTest.cpp("), std::string::npos) << hook.text;
    // The handling is still installed while the hook runs and is gone once the report returns.
    EXPECT_TRUE(hook.handlingInstalledDuringReport);
    EXPECT_FALSE(FaultSignalsInstalled());
}

TEST_F(AppErrorHandlerTest, MessageForms) {
    struct Case {
        const char* expression;
        const char* message;
        std::string reported;
    };
    // An empty message is replaced by a fixed text, and a null expression drops both itself and
    // its " - " separator.
    const Case cases[] = {
        {"pMem", "", "libs/heap/NewCustom(105) pMem - Fatal error occured!"},
        {nullptr, "", "libs/heap/NewCustom(105) Fatal error occured!"},
        {nullptr, "gone", "libs/heap/NewCustom(105) gone"},
    };
    AppErrorHandler handler(Logger::Instance());
    for (const Case& c : cases) {
        // A fresh hook for each case, so each case is checked against its own report alone.
        RecordingHook hook;
        CrashReportHook.store(&hook);
        ReportFatalFromHere(c.expression, c.message);
        EXPECT_EQ(hook.message, c.reported);
    }
}

TEST_F(AppErrorHandlerTest, AnAssertionWritesNothing) {
    // Runs in a child so anything written to standard error is captured; an assertion must neither
    // write nor end the process, so the exit code is 0 and the text is empty.
    const ChildEnd end = RunCrashingChild([] {
        AppErrorHandler handler(Logger::Instance());
        handler.OnAssert("x > 0", "libs/a.cpp", 3, "");
        // _exit, which ends the child, does not flush stdio buffers, so standard output is flushed
        // here.
        std::fflush(stdout);
    });
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_EQ(end.errorText, "");
}

TEST_F(AppErrorHandlerTest, AFailedAllocationIsReportedThenEndsTheProcess) {
    const ChildEnd end = RunCrashingChild([] {
        // Static, so the stored hook and the registered handler stay valid while the fatal path
        // runs inside operator new.
        static TextHook hook;
        static AppErrorHandler handler(Logger::Instance());
        CrashReportHook.store(&hook);
        // Volatile keeps the compiler from folding the request; half of SIZE_MAX bytes cannot be
        // allocated, so the allocation fails.
        volatile size_t impossible = SIZE_MAX / 2;
        void* block = ::operator new(impossible);
        ::operator delete(block);
    });
    ASSERT_TRUE(end.ended);
    // After the report the child ends by SIGSEGV instead of returning from operator new.
    EXPECT_EQ(end.signal, SIGSEGV);
    // A sanitizer's allocator may warn first, on a line of its own.
    const std::string report = "libs/heap/NewCustom(105) pMem - Failed to allocate " + std::to_string(SIZE_MAX / 2) +
                               " bytes with alignment 16\n";
    const size_t at = end.errorText.find(report);
    ASSERT_NE(at, std::string::npos) << end.errorText;
    // The report must begin a line: either at the start of the text or right after a line feed.
    EXPECT_TRUE(at == 0 || end.errorText[at - 1] == '\n') << end.errorText;
    EXPECT_NE(end.errorText.find(",-- callstack"), std::string::npos) << end.errorText;
    // One report: the crash handling was gone when the process ended.
    EXPECT_EQ(end.errorText.find("access violation"), std::string::npos) << end.errorText;
}

namespace {

// Writes the message, then asks for the whole text, which needs the heap.
class MessageThenTextHook final : public CrashReportReceiver {
public:
    // The message is written first, so it is on standard error before what() tries to allocate and
    // fails.
    void Report(ErrorReport& report) override {
        WriteToStandardError(report.message);
        WriteToStandardError("\n");
        WriteToStandardError(report.what());
        WriteToStandardError("\n");
    }
};

// Counts non-overlapping matches by restarting the search just past each match; "aa" in "aaaa"
// gives 2.
size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

}  // namespace

// Asking for the text allocates, and fails again: the hook is not entered a
// second time (once for every level, until the stack overflowed), and the
// process ends by the crash signal.
TEST_F(AppErrorHandlerTest, AHookWhoseTextCannotBeMadeIsEnteredOnce) {
    struct Case {
        const char* name;
        void (*fail)();
        const char* message;
    };
    const Case cases[] = {
        {"allocation",
         [] {
             // With the exhausted allocator pushed, even a 16-byte request fails and takes the
             // fatal path.
             void* block = ::operator new(16);
             ::operator delete(block);
         },
         "libs/heap/NewCustom(105) pMem - Failed to allocate 16 bytes with alignment 16\n"},
        {"signal", [] { raise(SIGABRT); }, "A fatal signal occured: SIGABRT (0x00000016)\n"},
    };
    for (const Case& c : cases) {
        // Waits at most 10000 ms; a child still running then is killed, and the ended check fails.
        const ChildEnd end = RunCrashingChild(
            [&c] {
                static AppErrorHandler handler(Logger::Instance());
                static MessageThenTextHook hook;
                // Pushed before the failure, so what() inside the hook cannot allocate either.
                static ExhaustedAllocator exhausted;
                CrashReportHook.store(&hook);
                AllocatorStack::Instance().allocators.Push(&exhausted);
                c.fail();
            },
            10000);
        ASSERT_TRUE(end.ended) << c.name;
        EXPECT_NE(end.signal, 0) << c.name;
        // The captured text must start with the case's message, including its line feed.
        EXPECT_EQ(end.errorText.rfind(c.message, 0), 0u) << c.name << ": " << end.errorText.substr(0, 2000);
        // Exactly one line feed means the hook wrote the message once and never finished the
        // second write pair.
        EXPECT_EQ(Occurrences(end.errorText, "\n"), 1u) << c.name << ": " << end.errorText.substr(0, 2000);
    }
}

TEST_F(AppErrorHandlerTest, TheDefaultHandlerStillWritesToStandardErrorAfterward) {
    { AppErrorHandler handler(Logger::Instance()); }
    EXPECT_EQ(CurrentErrorHandler.load(), &StderrErrorHandler::instance);
}

}  // namespace kv
