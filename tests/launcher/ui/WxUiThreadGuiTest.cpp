// The UI thread of the UI library and the helper that posts an object's calls to it:
// order, thread, and calls that arrive after their owner is gone.
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "launcher/ui/WxUiThread.h"

namespace kv {

bool UiTestNeedsDisplay() {
    return true;
}

namespace {

class WxUiThreadGui : public testing::Test {
protected:
    // Each test gets a fresh WxUiThread built on the test's own thread, which is why IsCurrent is
    // true in the test body and false on a worker thread.
    WxUiThread ui;
};

TEST_F(WxUiThreadGui, CallsFromAnotherThreadRunOnTheUiThreadInOrder) {
    EXPECT_TRUE(ui.IsCurrent());
    const std::thread::id uiThread = std::this_thread::get_id();
    std::vector<int> order;
    std::vector<bool> onUiThread;
    bool workerIsCurrent = true;
    std::thread worker([&] {
        workerIsCurrent = ui.IsCurrent();
        for (int i = 0; i < 3; ++i) {
            // Capturing i by value gives each posted call its own index. The two vectors are
            // touched only by posted calls, and those run on the UI thread, so they need no lock.
            ui.Post([&, i] {
                order.push_back(i);
                onUiThread.push_back(ui.IsCurrent() && std::this_thread::get_id() == uiThread);
            });
        }
    });
    // Joining before any event is pumped means all three calls are queued first. The empty check
    // then proves that Post only queues a call and never runs it on the spot.
    worker.join();
    EXPECT_FALSE(workerIsCurrent);
    EXPECT_TRUE(order.empty()) << "nothing runs before the UI thread handles its events";
    // ASSERT stops the test if the calls never arrive, instead of comparing vectors that are too
    // short.
    ASSERT_TRUE(PumpUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(onUiThread, (std::vector<bool>{true, true, true}));
}

TEST_F(WxUiThreadGui, ACallWhoseOwnerIsGoneBeforeItArrivesIsDropped) {
    auto gone = std::make_unique<UiCalls>(ui);
    UiCalls alive(ui);
    int goneRuns = 0;
    int aliveRuns = 0;
    std::thread worker([&] {
        gone->Post([&] { ++goneRuns; });
        alive.Post([&] { ++aliveRuns; });
        EXPECT_FALSE(alive.OnUiThread());
    });
    worker.join();
    // The order matters: the owner is destroyed after its call is already queued and before the
    // queue is run, so only the surviving owner's call may run.
    gone.reset();
    ASSERT_TRUE(RunPostedCalls(ui));
    EXPECT_EQ(goneRuns, 0);
    EXPECT_EQ(aliveRuns, 1);
    EXPECT_TRUE(alive.OnUiThread());
}

TEST_F(WxUiThreadGui, RevokeDropsCallsPostedBeforeAndAfter) {
    UiCalls calls(ui);
    int runs = 0;
    calls.Post([&] { ++runs; });
    // Revoke drops both the call already queued and any call posted after it, so runs must stay at
    // zero.
    calls.Revoke();
    calls.Post([&] { ++runs; });
    ASSERT_TRUE(RunPostedCalls(ui));
    EXPECT_EQ(runs, 0);
}

}  // namespace

}  // namespace kv
