/*
 * Checks that the gate lets an exit through at once when no box is open, holds it while any box
 * stays open, and releases it only once, when the last open box closes.
 */
#include "launcher/app/ModalExitGate.h"

#include <gtest/gtest.h>

namespace kv {

namespace {

TEST(ModalExitGate, ExitsAtOnceWithoutABox) {
    ModalExitGate gate;
    EXPECT_TRUE(gate.ExitRequested());
}

TEST(ModalExitGate, ExitWaitsUntilTheLastBoxCloses) {
    ModalExitGate gate;
    gate.BoxOpened();
    gate.BoxOpened();  // a second box from a nested loop
    EXPECT_FALSE(gate.ExitRequested());
    EXPECT_FALSE(gate.ExitRequested());
    EXPECT_FALSE(gate.BoxClosed());
    EXPECT_TRUE(gate.BoxClosed());
    EXPECT_FALSE(gate.BoxClosed()) << "the held exit happens once";
}

TEST(ModalExitGate, ClosingABoxWithoutAnExitDoesNothing) {
    ModalExitGate gate;
    gate.BoxOpened();
    EXPECT_FALSE(gate.BoxClosed());
    EXPECT_TRUE(gate.ExitRequested());
}

}  // namespace

}  // namespace kv
