#include "libs/platform/ProcessCpuTime.h"

#include <gtest/gtest.h>

#include <chrono>

namespace kv {

namespace {
uint64_t Total(const ProcessCpuTime& t) {
    return t.user + t.kernel;
}
}  // namespace

// A busy machine gives this thread only part of the wall time, so the work goes
// on until the process has been given 20 ms (the wall-clock cap is only there
// so a reading that never moves fails instead of hanging).
TEST(ProcessCpuTimeTest, WorkInOurOwnCodeCountsAsUserTime) {
    constexpr uint64_t kWork = 200000u;  // 20 ms, in 100 ns
    ProcessCpuTime before;
    ASSERT_TRUE(ReadProcessCpuTime(before));
    const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    ProcessCpuTime after = before;
    volatile uint64_t sum = 0;
    while (Total(after) < Total(before) + kWork && std::chrono::steady_clock::now() < cap) {
        for (int i = 0; i < 100000; ++i)
            sum = sum + static_cast<uint64_t>(i);
        ASSERT_TRUE(ReadProcessCpuTime(after));
    }
    EXPECT_GE(after.kernel, before.kernel);
    EXPECT_GT(after.user, before.user);
    EXPECT_GE(Total(after), Total(before) + kWork);
    EXPECT_LT(Total(after), Total(before) + 600000000u);  // and not a minute
}

}  // namespace kv
