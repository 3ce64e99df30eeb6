#include "launcher/app/PendingErrorSlot.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace kv {

namespace {

PendingError Fatal(uint32_t code) {
    PendingError error;
    error.messageKey = "err_save_file";
    error.fatalCode = static_cast<FatalCode>(code);
    return error;
}

// One step of a run: record an error with this code, or take what is pending.
struct Step {
    enum class Kind { Record, Take } kind;
    uint32_t code;    // recorded, or expected from a take (0: nothing)
    bool asksForBox;  // for Kind::Record: whether the caller must ask for the box
};

struct SlotCase {
    const char* name;
    std::vector<Step> steps;
};

const SlotCase kSlotCases[] = {
    {"NothingRecordedNothingShown", {{Step::Kind::Take, 0, false}}},
    {"OneErrorShownOnce", {{Step::Kind::Record, 9, true}, {Step::Kind::Take, 9, false}, {Step::Kind::Take, 0, false}}},
    {"NewestOfSeveralBeforeTheBoxIsShown",
     {{Step::Kind::Record, 13, true},
      {Step::Kind::Record, 9, false},
      {Step::Kind::Record, 16, false},
      {Step::Kind::Take, 16, false},
      {Step::Kind::Take, 0, false}}},
    {"LaterErrorAfterTheBoxIsDropped",
     {{Step::Kind::Record, 8, true},
      {Step::Kind::Take, 8, false},
      {Step::Kind::Record, 14, false},
      {Step::Kind::Take, 0, false}}},
    {"LookingBeforeAnyErrorClosesNothing",
     {{Step::Kind::Take, 0, false}, {Step::Kind::Record, 5, true}, {Step::Kind::Take, 5, false}}},
};

class PendingErrorSlotTest : public ::testing::TestWithParam<SlotCase> {};

TEST_P(PendingErrorSlotTest, NewestErrorIsShownExactlyOnce) {
    PendingErrorSlot slot;
    for (const Step& step : GetParam().steps) {
        if (step.kind == Step::Kind::Record) {
            EXPECT_EQ(slot.Record(Fatal(step.code)), step.asksForBox) << step.code;
            continue;
        }
        const std::optional<PendingError> taken = slot.Take();
        EXPECT_EQ(taken ? static_cast<uint32_t>(taken->fatalCode) : 0u, step.code);
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, PendingErrorSlotTest, ::testing::ValuesIn(kSlotCases), CaseName());

// Every client-file job failing at the same moment: one of them asks for the
// box, the box shows one of their errors, and an error after it is dropped.
TEST(PendingErrorSlotThreadsTest, ErrorsRecordedTogetherOpenOneBoxWithOneOfTheirCodes) {
    constexpr uint32_t kThreads = 8;
    for (int round = 0; round < 50; ++round) {
        PendingErrorSlot slot;
        std::atomic<bool> go{false};
        std::atomic<int> boxesAsked{0};
        std::vector<std::thread> threads;
        for (uint32_t code = 1; code <= kThreads; ++code) {
            threads.emplace_back([&, code] {
                while (!go.load())
                    std::this_thread::yield();
                if (slot.Record(Fatal(code)))
                    ++boxesAsked;
            });
        }
        go = true;
        for (std::thread& thread : threads)
            thread.join();
        ASSERT_EQ(boxesAsked.load(), 1);
        const std::optional<PendingError> shown = slot.Take();
        ASSERT_TRUE(shown.has_value());
        EXPECT_GE(static_cast<uint32_t>(shown->fatalCode), 1u);
        EXPECT_LE(static_cast<uint32_t>(shown->fatalCode), kThreads);
        EXPECT_FALSE(slot.Record(Fatal(kThreads + 1)));
        EXPECT_FALSE(slot.Take().has_value());
    }
}

}  // namespace

}  // namespace kv
