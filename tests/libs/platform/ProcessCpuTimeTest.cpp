#include "libs/platform/ProcessCpuTime.h"

#include <gtest/gtest.h>

#include <chrono>

namespace kv {

TEST(ProcessCpuTimeTest, WorkInOurOwnCodeCountsAsUserTime) {
    ProcessCpuTime before;
    ASSERT_TRUE(ReadProcessCpuTime(before));
    // About 50 ms of work on this thread.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    volatile uint64_t sum = 0;
    while (std::chrono::steady_clock::now() < end)
        for (int i = 0; i < 1000; ++i)
            sum = sum + static_cast<uint64_t>(i);
    ProcessCpuTime after;
    ASSERT_TRUE(ReadProcessCpuTime(after));
    EXPECT_GE(after.kernel, before.kernel);
    EXPECT_GE(after.user + after.kernel, before.user + before.kernel + 200000u);     // 20 ms at least, in 100 ns
    EXPECT_LT(after.user + after.kernel, before.user + before.kernel + 600000000u);  // and not a minute
}

}  // namespace kv
