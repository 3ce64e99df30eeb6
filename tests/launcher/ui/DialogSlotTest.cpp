#include "launcher/ui/DialogSlot.h"

#include <gtest/gtest.h>

namespace kv {

namespace {

struct Dialog {};

TEST(DialogSlot, HoldsTheOpenDialogUntilItIsReleased) {
    DialogSlot<Dialog> slot;
    EXPECT_EQ(slot.Current(), nullptr);
    Dialog dialog;
    slot.Hold(dialog);
    EXPECT_EQ(slot.Current(), &dialog);
    slot.Release(dialog);
    EXPECT_EQ(slot.Current(), nullptr);
}

// A dialog on its way out (released early, destroyed later) must not free the
// slot of the one opened after it.
TEST(DialogSlot, AnOlderDialogLeavesTheNewerOnesHold) {
    DialogSlot<Dialog> slot;
    Dialog older;
    Dialog newer;
    slot.Hold(older);
    slot.Release(older);
    slot.Hold(newer);
    slot.Release(older);
    EXPECT_EQ(slot.Current(), &newer);
}

}  // namespace

}  // namespace kv
