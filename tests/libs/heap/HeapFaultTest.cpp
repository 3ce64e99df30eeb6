#include "libs/heap/AllocatorStack.h"
#include "libs/heap/HeapFault.h"

#include "ExhaustedAllocator.h"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace kv {

namespace {

// Says that it reports, then allocates as a report building its text would.
void ReportAndAllocate(const char*, const char*, int32_t, const char*) {
    ssize_t ignored = write(2, "reported\n", 9);
    (void)ignored;
    char* volatile text = new char[64];
    delete[] text;
}

// Runs fail with every allocation failing and the allocating report in place.
void FailWhileExhausted(void (*fail)()) {
    static ExhaustedAllocator exhausted;
    SetHeapFaultReport(ReportAndAllocate);
    AllocatorStack::Instance().allocators.Push(&exhausted);
    fail();
}

}  // namespace

// The report's own allocation fails too: that ends the process at once, with
// one report, instead of reporting again from inside the report.
TEST(HeapFaultDeathTest, AFailureWhileReportingOneEndsTheProcessWithOneReport) {
    EXPECT_EXIT(FailWhileExhausted([] {
                    void* volatile block = ::operator new(16);  // volatile: the call may not be elided
                    ::operator delete(block);
                }),
                testing::KilledBySignal(SIGSEGV), "^reported\n$");
    EXPECT_EXIT(FailWhileExhausted([] { EndPoolMisuse("A pool block was released twice", nullptr); }),
                testing::KilledBySignal(SIGSEGV), "^reported\n$");
}

}  // namespace kv
