#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/ClientTestRig.h"
#include "launcher/client/ClientInbox.h"

namespace kv {

namespace {

using Message = ClientInbox::Message;

// An inbox whose messages are single bytes; 'p' is a progress report. The
// handled bytes are kept in order.
class ClientInboxTest : public ::testing::Test {
protected:
    ClientInbox::Hooks Hooks() {
        return {.handle = [this](std::span<const uint8_t> m) { Handle(m[0]); },
                .isProgress = [](const Message& m) { return m[0] == 'p'; },
                .readerStopped = [this] { return readerStopped.load(); }};
    }
    virtual void Handle(uint8_t byte) { handled.push_back(static_cast<char>(byte)); }
    void AddAll(const std::string& bytes) {
        for (const char byte : bytes)
            inbox.Add(Message{static_cast<uint8_t>(byte)});
    }

    QueuedUiThread ui;
    UiCalls calls{ui};
    std::atomic<bool> readerStopped{false};
    std::string handled;
    ClientInbox inbox{calls, Hooks()};
};

TEST_F(ClientInboxTest, OnlyTheLatestOfProgressReportsWaitingInARowIsHandled) {
    AddAll("ppapppbp");
    ui.RunPending();
    EXPECT_EQ(handled, "papbp");
}

TEST_F(ClientInboxTest, ATurnHandlesAtMostItsShareAndPostsTheRest) {
    AddAll(std::string(ClientInbox::kPerTurn + 3, 'a'));
    EXPECT_EQ(ui.Pending(), 1u) << "one turn posted however many wait";
    // One posted call runs by hand: the turn and the call it posts for the rest.
    ui.RunUntil([&] { return !handled.empty(); });
    EXPECT_EQ(handled.size(), ClientInbox::kPerTurn);
    ui.RunPending();
    EXPECT_EQ(handled.size(), ClientInbox::kPerTurn + 3);
}

TEST_F(ClientInboxTest, ClosingDropsWhatWaitsAndRefusesMore) {
    AddAll("ab");
    inbox.Close();
    AddAll("c");
    ui.RunPending();
    EXPECT_EQ(handled, "");
}

TEST_F(ClientInboxTest, AFullInboxHoldsTheReaderUntilTheUiThreadMakesRoom) {
    std::atomic<bool> added{false};
    std::thread reader([&] {
        AddAll(std::string(ClientInbox::kMaxWaiting + 1, 'a'));
        added = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(added) << "queued past the bound";
    ASSERT_TRUE(ui.RunUntil([&] { return added && handled.size() == ClientInbox::kMaxWaiting + 1; }));
    reader.join();
}

// A message that opens a modal box runs the UI thread's loop inside its own
// handling: the messages after it go on being handled there, in order.
class ModalInboxTest : public ClientInboxTest {
protected:
    void Handle(uint8_t byte) override {
        ClientInboxTest::Handle(byte);
        if (byte != 'm')
            return;
        ui.RunPending();  // the box's own event loop
        handled += '|';   // the box has closed
    }
};

TEST_F(ModalInboxTest, MessagesAfterAModalBoxAreHandledInsideItsLoopInOrder) {
    AddAll("amxyz");
    ui.RunUntil([&] { return !handled.empty(); }, std::chrono::milliseconds(0));
    EXPECT_EQ(handled, "amxyz|");
}

}  // namespace

}  // namespace kv
