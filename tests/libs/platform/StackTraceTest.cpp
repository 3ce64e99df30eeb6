/*
 * Checks CaptureCallerFrames: frame 0 lies in the function that called it and frame 1 in that
 * function's caller. It never fills more slots than asked and returns 0 for a zero, negative or
 * null request.
 */
#include "libs/platform/StackTrace.h"

#include <gtest/gtest.h>

namespace kv {

namespace {
struct Capture {
    void* frames[8] = {};
    int count = 0;
    void* returnAddress = nullptr;  // where Inner returns to in its caller
};

// noinline keeps Inner a real frame of its own, so its return address is a distinct point in the
// test.
[[gnu::noinline]] void Inner(Capture& capture) {
    capture.returnAddress = __builtin_extract_return_addr(__builtin_return_address(0));
    capture.count = CaptureCallerFrames(capture.frames, 8);
    asm volatile("" ::: "memory");  // keeps the call above from becoming a tail call
}
}  // namespace

TEST(StackTraceTest, TheFirstFrameIsTheCallersAndTheSecondItsCallers) {
    Capture capture;
    Inner(capture);
    ASSERT_GE(capture.count, 2);
    EXPECT_LE(capture.count, 8);
    EXPECT_NE(capture.frames[0], nullptr);
    // Frame 1 equals Inner's return address into the test, which puts frame 0 inside Inner.
    EXPECT_EQ(capture.frames[1], capture.returnAddress);
}

TEST(StackTraceTest, AtMostTheFramesAsked) {
    void* frames[4] = {};
    EXPECT_EQ(CaptureCallerFrames(frames, 1), 1);
    // The second slot stays null, so nothing past the one frame asked for was written.
    EXPECT_EQ(frames[1], nullptr);
    EXPECT_EQ(CaptureCallerFrames(frames, 0), 0);
    EXPECT_EQ(CaptureCallerFrames(frames, -1), 0);
    EXPECT_EQ(CaptureCallerFrames(nullptr, 4), 0);
}

}  // namespace kv
