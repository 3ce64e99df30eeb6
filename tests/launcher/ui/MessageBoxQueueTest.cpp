// The launcher's message boxes, one at a time: a box asked for while another
// is open waits and opens from the event loop, never inside the open box's
// loop; what waits is bounded; the launcher's end drops what waits.
#include "launcher/ui/MessageBoxQueue.h"

#include "support/fakes/QueuedUiThread.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kv {

namespace {

// Boxes as a modal loop runs them: while one is open, whileOpen runs inside it.
struct BoxRig {
    void Ask(const std::string& text) {
        queue.Show(text, [this, text] {
            ++depth;
            maxDepth = std::max(maxDepth, depth);
            shown.push_back(text);
            if (whileOpen) {
                auto call = std::move(whileOpen);
                whileOpen = nullptr;
                call();
            }
            --depth;
        });
    }

    QueuedUiThread ui;
    bool ending = false;
    MessageBoxQueue queue{ui, [this] { return ending; }};
    std::vector<std::string> shown;
    std::function<void()> whileOpen;
    int depth = 0;
    int maxDepth = 0;
};

}  // namespace

TEST(MessageBoxQueueTest, BoxesAskedForDuringABoxWaitAndOpenInOrderFromTheLoop) {
    BoxRig rig;
    rig.whileOpen = [&] {
        rig.Ask("second");
        rig.Ask("third");
        EXPECT_EQ(rig.queue.Waiting(), 2u);
    };
    rig.Ask("first");
    EXPECT_EQ(rig.shown, std::vector<std::string>{"first"}) << "nothing opens inside the first box";
    rig.Ask("fourth");  // behind the waiting ones
    rig.ui.RunPending();
    EXPECT_EQ(rig.shown, (std::vector<std::string>{"first", "second", "third", "fourth"}));
    EXPECT_EQ(rig.maxDepth, 1);
    EXPECT_EQ(rig.queue.Dropped(), 0u);
}

TEST(MessageBoxQueueTest, WaitingBoxesAreBoundedAndTheRestCounted) {
    BoxRig rig;
    rig.whileOpen = [&] {
        for (int i = 0; i < 1000; ++i)
            rig.Ask("flood " + std::to_string(i));
    };
    rig.Ask("first");
    EXPECT_EQ(rig.queue.Waiting(), MessageBoxQueue::kMaxWaiting);
    EXPECT_EQ(rig.queue.Dropped(), 1000 - MessageBoxQueue::kMaxWaiting);
    rig.ui.RunPending();
    ASSERT_EQ(rig.shown.size(), 1 + MessageBoxQueue::kMaxWaiting);
    EXPECT_EQ(rig.shown.back(), "flood 15") << "the first ones wait, the later ones are dropped";
}

// Once the end has begun, what waits is not answered one by one: the open box
// closes and nothing more opens.
TEST(MessageBoxQueueTest, TheEndDropsWhatWaits) {
    BoxRig rig;
    rig.whileOpen = [&] {
        for (int i = 0; i < 5; ++i)
            rig.Ask("waiting " + std::to_string(i));
        rig.ending = true;  // the client ends while the first box is open
        rig.Ask("after the end");
    };
    rig.Ask("first");
    rig.ui.RunPending();
    EXPECT_EQ(rig.shown, std::vector<std::string>{"first"});
    EXPECT_EQ(rig.queue.Waiting(), 0u);
    EXPECT_EQ(rig.queue.Dropped(), 6u);
    rig.Ask("later");
    EXPECT_EQ(rig.shown.size(), 1u);
}

// The client that asked for the waiting boxes has ended, and the launcher
// stays open for what follows: the boxes that waited are gone, and a box
// asked for afterwards (the player's own doing) still shows.
TEST(MessageBoxQueueTest, DroppingWhatWaitsLeavesLaterBoxesShown) {
    BoxRig rig;
    rig.whileOpen = [&] {
        for (int i = 0; i < 5; ++i)
            rig.Ask("waiting " + std::to_string(i));
        rig.queue.DropWaiting("the client has ended");
    };
    rig.Ask("first");
    rig.ui.RunPending();
    EXPECT_EQ(rig.shown, std::vector<std::string>{"first"});
    EXPECT_EQ(rig.queue.Dropped(), 5u);
    rig.Ask("later");
    EXPECT_EQ(rig.shown, (std::vector<std::string>{"first", "later"}));
}

}  // namespace kv
