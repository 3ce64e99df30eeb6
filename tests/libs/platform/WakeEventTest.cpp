/*
 * Checks WakeEvent. Unsignalled, Wait returns false once its millisecond limit passes. A Signal
 * ends a wait at once, and every later wait returns true whatever its limit.
 */
#include "libs/platform/WakeEvent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace kv {

TEST(WakeEventTest, AWaitEndsAtItsLimitWhenNotSignalled) {
    WakeEvent event;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(event.Wait(30));
    // 25 ms leaves a little slack below the 30 ms limit.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
    EXPECT_FALSE(event.Wait(0));
}

TEST(WakeEventTest, ASignalEndsEveryWaitAtOnceAndStays) {
    WakeEvent event;
    std::thread signaller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        event.Signal();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(event.Wait(-1));
    signaller.join();
    EXPECT_TRUE(event.Wait(10000));
    EXPECT_TRUE(event.Wait(0));
    // The 5 s bound shows that the 10000 ms wait returned at once instead of running to its limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace kv
