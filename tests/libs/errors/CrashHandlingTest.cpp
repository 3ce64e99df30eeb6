/*
 * Tests how a fault record becomes a report message, how the top-level exception filter hands off
 * to the hook, the signal and exception name tables, and the text that ErrorReport builds on
 * demand. Record makes records with two information words, a kind and an address. Each record is
 * described on a new thread, so that thread's name can be set for the message prefix.
 */
#include "libs/errors/CrashHandling.h"
#include "libs/errors/CrashReportHook.h"
#include "libs/threads/ThreadRecord.h"

#include "CrashHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace kv {

namespace {

FaultRecord Record(uint32_t code, uint64_t kind, uint64_t address) {
    FaultRecord record;
    record.code = code;
    record.informationCount = 2;
    record.information[0] = kind;
    record.information[1] = address;
    return record;
}

std::string DescribedOnThread(const char* name, const FaultRecord& record) {
    std::string message;
    std::thread([&] {
        if (name)
            SetCurrentThreadName(name);
        // The code is passed apart from the record; here both are the same.
        const ErrorReport report = DescribeException(ExceptionPointers{&record, nullptr}, record.code);
        message = report.message;
    }).join();
    return message;
}

}  // namespace

TEST(CrashHandlingTest, DescribeException) {
    struct Case {
        const char* thread;
        FaultRecord record;
        std::string message;
    };
    // The first information word picks reading (0), writing (1), data execution prevention (8) or
    // a plain "at" (3), and the address prints as 16 upper-case hex digits; an unlisted code gives
    // "unknown".
    const Case cases[] = {
        {"Download", Record(0xC0000005, 1, 0), "Download: access violation writing (0000000000000000)"},
        {"Download", Record(0xC0000005, 0, 0xDEADBEEF10), "Download: access violation reading (000000DEADBEEF10)"},
        {"Download", Record(0xC0000005, 8, 0x1000),
         "Download: access violation because of data execution prevention "
         "(0000000000001000)"},
        {"Download", Record(0xC0000005, 3, 0x20), "Download: access violation at (0000000000000020)"},
        {"Download", Record(0x12345678, 1, 0), "Download: unknown"},
        {"Download", Record(0xC00000FD, 0, 0), "Download: stack overflow"},
        {"Download", Record(0xC0000094, 0, 0), "Download: integer divide by zero"},
        {"Download", Record(0x80000002, 0, 0), "Download: datatype Misalignment"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescribedOnThread(c.thread, c.record), c.message);
}

TEST(CrashHandlingTest, AnUnnamedThreadIsNamedByItsId) {
    const std::string message = DescribedOnThread(nullptr, Record(0xC0000096, 0, 0));
    ASSERT_EQ(message.rfind("Thread-", 0), 0u) << message;
    const size_t colon = message.find(": ");
    ASSERT_NE(colon, std::string::npos);
    // 7 is the length of "Thread-"; the id between it and ": " is a decimal number above 0.
    EXPECT_GT(std::stoull(message.substr(7, colon - 7)), 0u);
    EXPECT_EQ(message.substr(colon), ": private instruction");
}

TEST(CrashHandlingTest, TheFilterReportsToTheHookAndLeavesTheRestToTheSystem) {
    RecordingHook hook;
    CrashReportHook.store(&hook);
    FaultRecord record = Record(0xC0000005, 1, 0);
    // The filter returns 0 both here and for the record that is not reported below.
    EXPECT_EQ(TopLevelExceptionFilter(ExceptionPointers{&record, nullptr}), 0);
    EXPECT_EQ(hook.reports, 1);
    EXPECT_NE(hook.message.find("access violation writing"), std::string::npos);

    // A record whose last word is 1 is no crash: no report.
    record.information[FaultRecord::MaxInformation - 1] = 1;
    EXPECT_EQ(TopLevelExceptionFilter(ExceptionPointers{&record, nullptr}), 0);
    EXPECT_EQ(hook.reports, 1);
    CrashReportHook.store(nullptr);
}

TEST(CrashHandlingTest, SignalAndExceptionNames) {
    // A number with no name in the table, 6 here, is named "Unknown".
    const std::pair<int32_t, const char*> signals[] = {{2, "SIGINT"},   {4, "SIGILL"},   {8, "SIGFPE"}, {11, "SIGSEGV"},
                                                       {15, "SIGTERM"}, {22, "SIGABRT"}, {6, "Unknown"}};
    for (const auto& [number, name] : signals)
        EXPECT_STREQ(SignalName(number), name);
    EXPECT_STREQ(ExceptionName(0xC0000092), "float stack check");
    EXPECT_STREQ(ExceptionName(0), "unknown");
}

TEST(CrashHandlingTest, WhatIsTheMessageAloneWithoutAStackAndIsBuiltOnce) {
    // An empty back trace gives a what() that is the formatted message alone, and the file
    // "unknown".
    const ErrorReport empty(BackTrace{}, "%s %d", "plain", 7);
    EXPECT_STREQ(empty.what(), "plain 7");
    EXPECT_STREQ(empty.file, "unknown");

    BackTrace backTrace;
    CaptureBackTrace(backTrace, 0);
    const ErrorReport report(backTrace, "with stack");
    const char* first = report.what();
    EXPECT_EQ(std::string(first).rfind("with stack\n,-- callstack", 0), 0u) << first;
    // The same pointer on a second call shows the text is built once and kept.
    EXPECT_EQ(report.what(), first);
}

}  // namespace kv
