// A helper program on a socket pair: bytes both ways, and whatever the helper
// does, the parent's waits end when it asks them to.
#include "libs/platform/ChannelProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

namespace kv {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Start returns 0 on success and cat echoes what it gets. Receive may hand back the five bytes in
// several pieces, so the loop appends until all five have arrived. A count of zero or less fails
// the test instead of looping forever.
TEST(ChannelProcess, BytesGoBothWays) {
    ChannelProcess helper;
    ASSERT_EQ(helper.Start("/bin/cat", {"cat"}), 0);
    ASSERT_TRUE(helper.Send("hello", 5));
    std::string echoed;
    char buffer[16];
    while (echoed.size() < 5) {
        const int64_t count = helper.Receive(buffer, sizeof buffer);
        ASSERT_GT(count, 0);
        echoed.append(buffer, static_cast<size_t>(count));
    }
    EXPECT_EQ(echoed, "hello");
}

// A helper that exits at once closes its end of the socket pair, so Receive reports end of stream
// as 0 instead of blocking.
TEST(ChannelProcess, HelperEndingClosesTheChannel) {
    ChannelProcess helper;
    ASSERT_EQ(helper.Start("/bin/true", {"true"}), 0);
    char buffer[16];
    EXPECT_EQ(helper.Receive(buffer, sizeof buffer), 0);
}

// Interrupt comes from another thread while Receive is blocked on a helper that never writes. The
// receive returns 0 or less, Send fails after that, and End stops the sleeping helper, all well
// before sleep's 60 seconds are up.
TEST(ChannelProcess, InterruptEndsAWaitingReceiveAndEndKillsASilentHelper) {
    ChannelProcess helper;
    ASSERT_EQ(helper.Start("/bin/sleep", {"sleep", "60"}), 0);
    const auto start = Clock::now();
    std::thread interrupter([&] {
        std::this_thread::sleep_for(100ms);
        helper.Interrupt();
    });
    char buffer[16];
    EXPECT_LE(helper.Receive(buffer, sizeof buffer), 0);
    interrupter.join();
    EXPECT_FALSE(helper.Send("x", 1));
    helper.End();
    EXPECT_LT(Clock::now() - start, 5s);
}

// On a silent helper, ReceiveWithin gives kTimedOut after at least its 200 ms. When data arrives
// in time it gives the byte count, and after Interrupt it returns 0 at once instead of waiting out
// its ten seconds.
TEST(ChannelProcess, ReceiveWithinWaitsNoLongerThanItsTime) {
    ChannelProcess silent;
    ASSERT_EQ(silent.Start("/bin/sleep", {"sleep", "60"}), 0);
    char buffer[16];
    const auto start = Clock::now();
    EXPECT_EQ(silent.ReceiveWithin(buffer, sizeof buffer, 200ms), ChannelProcess::kTimedOut);
    EXPECT_GE(Clock::now() - start, 200ms);
    EXPECT_LT(Clock::now() - start, 5s);

    ChannelProcess echo;
    ASSERT_EQ(echo.Start("/bin/cat", {"cat"}), 0);
    ASSERT_TRUE(echo.Send("x", 1));
    EXPECT_EQ(echo.ReceiveWithin(buffer, sizeof buffer, 10s), 1);
    echo.Interrupt();
    EXPECT_EQ(echo.ReceiveWithin(buffer, sizeof buffer, 10s), 0) << "a closed channel is no time-out";
}

// A missing program makes Start return the errno value ENOENT, and End on the never-started helper
// must still return normally.
TEST(ChannelProcess, MissingProgramFailsToStart) {
    ChannelProcess helper;
    EXPECT_EQ(helper.Start("/nonexistent/helper", {"helper"}), ENOENT);
    helper.End();
}

}  // namespace kv
