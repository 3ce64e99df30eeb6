// The graphics check run in the background, with a stand-in graphics probe
// that holds its answer as a slow driver would: the caller never waits for
// it, every caller is told once the check has ended, the probe runs once
// however many ask, and the launcher's end does not wait for a held probe.
#include "GraphicsCheckWithHeldProbe.h"

#include "support/ChildExit.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace kv {

namespace {

// The threads the check's callers were told on, in order.
class Told {
public:
    std::function<void()> Callback() {
        return [this] {
            std::lock_guard lock(mutex);
            threads.push_back(std::this_thread::get_id());
        };
    }
    std::vector<std::thread::id> Threads() {
        std::lock_guard lock(mutex);
        return threads;
    }
    bool WaitFor(size_t count) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
        while (Threads().size() < count) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

private:
    std::mutex mutex;
    std::vector<std::thread::id> threads;
};

class GraphicsCheckBackgroundTest : public GraphicsCheckWithHeldProbe {};

}  // namespace

TEST_F(GraphicsCheckBackgroundTest, RunsOffTheCallersThreadAndTellsEveryCallerOnce) {
    Told told;
    check->CheckInBackground(told.Callback());
    ASSERT_TRUE(probe.WaitUntilStarted(kPatienceMs));
    EXPECT_FALSE(check->CheckedMode()) << "no answer while the probe holds it";
    check->CheckInBackground(told.Callback());  // a second caller meanwhile
    EXPECT_TRUE(told.Threads().empty());

    probe.Release();
    ASSERT_TRUE(told.WaitFor(2));
    for (const std::thread::id thread : told.Threads())
        EXPECT_NE(thread, std::this_thread::get_id());
    ASSERT_TRUE(check->CheckedMode());
    EXPECT_NE(*check->CheckedMode(), GraphicsMode::Unusable);
    EXPECT_EQ(check->CheckGpu(), *check->CheckedMode());

    // Once it has ended, a caller is told at once, on its own thread.
    check->CheckInBackground(told.Callback());
    ASSERT_EQ(told.Threads().size(), 3u);
    EXPECT_EQ(told.Threads()[2], std::this_thread::get_id());
    EXPECT_EQ(probe.Runs(), 1);
    EXPECT_EQ(fatal.Count(), 0u);
}

// The launch's own check runs the probe: the background one waits for it and
// runs none of its own.
TEST_F(GraphicsCheckBackgroundTest, WaitsForTheCheckThatRuns) {
    std::atomic<GraphicsMode> launchMode{GraphicsMode::Unusable};
    std::thread launch([&] { launchMode = check->GetGraphicsMode(); });
    ASSERT_TRUE(probe.WaitUntilStarted(kPatienceMs));
    Told told;
    check->CheckInBackground(told.Callback());
    EXPECT_TRUE(told.Threads().empty());
    probe.Release();
    launch.join();
    ASSERT_TRUE(told.WaitFor(1));
    EXPECT_EQ(check->CheckedMode(), launchMode.load());
    EXPECT_EQ(probe.Runs(), 1);
}

// The launcher's end: the background check that waits for a held probe gives
// up at once, its caller is told, nothing is raised, and the probe is ended
// (in a process of its own, since giving up holds for the whole process).
TEST_F(GraphicsCheckBackgroundTest, TheEndDoesNotWaitForAHeldProbe) {
    const int status = ExitStatusInChild([&] {
        Told told;
        check->CheckInBackground(told.Callback());
        if (!probe.WaitUntilStarted(kPatienceMs))
            return 1;
        check->StopChecking();  // returns once the thread has been joined
        if (told.Threads().size() != 1)
            return 2;
        if (check->CheckedMode() || fatal.Count() != 0)
            return 3;
        if (::kill(probe.Pid(), 0) == 0)
            return 4;  // the probe was left running
        check->CheckInBackground(told.Callback());
        if (told.Threads().size() != 2 || told.Threads()[1] != std::this_thread::get_id())
            return 5;  // told at once once the end has begun
        return 0;
    });
    EXPECT_EQ(status, 0);
}

}  // namespace kv
