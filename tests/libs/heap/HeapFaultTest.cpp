#include "libs/errors/ErrorHandler.h"
#include "libs/heap/AllocatorStack.h"
#include "libs/heap/HeapFault.h"

#include "ExhaustedAllocator.h"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace kv {

namespace {

// Says that it reports, then allocates as a handler building its text would.
class AllocatingHandler final : public ErrorHandler {
public:
    void OnAssert(const char*, const char*, int32_t, std::string_view) override {}
    void OnFatal(const char*, const char*, int32_t, int32_t, std::string_view) override {
        ssize_t ignored = write(2, "reported\n", 9);
        (void)ignored;
        char* volatile text = new char[64];
        delete[] text;
    }
    void Break(const char*, const char*, int32_t, std::string_view) override {}
};

// Runs fail with every allocation failing and the allocating handler current.
void FailWhileExhausted(void (*fail)()) {
    static AllocatingHandler handler;
    static ExhaustedAllocator exhausted;
    CurrentErrorHandler.store(&handler);
    AllocatorStack::Instance().allocators.Push(&exhausted);
    fail();
}

}  // namespace

// The handler's own allocation fails too: that ends the process at once, with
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
