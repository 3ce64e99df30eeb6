#include "libs/lzma/LzmaWindowBudget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace kv {

namespace {

// Room goes in the order it was asked for: a small claim that would fit
// beside the holder waits behind a large one that came first.
TEST(LzmaWindowBudgetTest, ALaterSmallClaimDoesNotOvertakeAWaitingLargeOne) {
    LzmaWindowBudget budget(4);
    LzmaWindowBudget::Claim holder = budget.Ask(2);
    ASSERT_TRUE(holder.Granted());
    LzmaWindowBudget::Claim large = budget.Ask(4);
    LzmaWindowBudget::Claim small = budget.Ask(1);
    EXPECT_FALSE(large.Granted());
    EXPECT_FALSE(small.Granted()) << "the small claim overtook the large one";
    EXPECT_EQ(budget.Waiting(), 2u);

    holder = {};
    EXPECT_TRUE(large.Granted());
    EXPECT_FALSE(small.Granted());
    EXPECT_EQ(budget.Held(), 4u);

    large = {};
    EXPECT_TRUE(small.Granted());
    EXPECT_EQ(budget.Held(), 1u);
    EXPECT_EQ(budget.Waiting(), 0u);
}

// A claim that leaves the line (its owner stopped) lets those behind it in.
TEST(LzmaWindowBudgetTest, LeavingTheLineLetsTheNextIn) {
    LzmaWindowBudget budget(4);
    LzmaWindowBudget::Claim holder = budget.Ask(3);
    LzmaWindowBudget::Claim large = budget.Ask(4);
    LzmaWindowBudget::Claim small = budget.Ask(1);
    ASSERT_FALSE(small.Granted());
    large = {};
    EXPECT_TRUE(small.Granted());
    EXPECT_EQ(budget.Held(), 4u);
}

// Only a claim larger than the whole budget is refused; it holds nothing and
// never waits.
TEST(LzmaWindowBudgetTest, AClaimLargerThanTheBudgetIsRefused) {
    LzmaWindowBudget budget(4);
    LzmaWindowBudget::Claim whole = budget.Ask(4);
    EXPECT_TRUE(whole.Granted());
    LzmaWindowBudget::Claim tooLarge = budget.Ask(5);
    EXPECT_TRUE(tooLarge.Empty());
    EXPECT_FALSE(tooLarge.Granted());
    EXPECT_FALSE(tooLarge.WaitForTurn([] { return false; }));
    EXPECT_EQ(budget.Waiting(), 0u);
}

// A waiter wakes when its turn comes, and at once when it is stopped, leaving
// the line when its claim goes.
TEST(LzmaWindowBudgetTest, AWaitEndsWithItsTurnOrItsStop) {
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped" : "turn came");
        LzmaWindowBudget budget(4);
        LzmaWindowBudget::Claim holder = budget.Ask(3);
        std::atomic<bool> stopped{false};
        std::atomic<int> outcome{-1};
        std::thread waiter([&] {
            LzmaWindowBudget::Claim claim = budget.Ask(2);
            outcome = claim.WaitForTurn([&] { return stopped.load(); }) ? 1 : 0;
        });
        if (stop) {
            stopped = true;
            budget.WakeWaiters();
        } else {
            while (budget.Waiting() == 0 && outcome < 0)
                std::this_thread::yield();
            holder = {};
        }
        waiter.join();
        EXPECT_EQ(outcome, stop ? 0 : 1);
        EXPECT_EQ(budget.Waiting(), 0u);
        EXPECT_EQ(budget.Held(), stop ? 3u : 0u);
    }
}

}  // namespace

}  // namespace kv
