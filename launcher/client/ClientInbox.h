#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

#include "launcher/services/UiThread.h"

namespace kv {

// The received messages on their way from the reading thread to the UI
// thread, where they are handled one by one in arrival order. Bounded: a
// flooding client waits for room and so slows itself down.
class ClientInbox {
public:
    using Message = std::vector<uint8_t>;

    struct Hooks {
        // UI thread: one message, in arrival order.
        std::function<void(std::span<const uint8_t>)> handle;
        // A progress report: one waiting right before it is replaced (only the latest is shown).
        std::function<bool(const Message&)> isProgress;
        // The reading channel has stopped: its thread no longer waits for room.
        std::function<bool()> readerStopped;
    };

    // Messages waiting, at most; beyond them the reading thread waits.
    static constexpr size_t kMaxWaiting = 4096;
    // Messages handled per turn of the UI thread's event loop.
    static constexpr size_t kPerTurn = 256;

    // ui posts the turns; its owner revokes it when the link stops.
    ClientInbox(UiCalls& ui, Hooks hooks);

    // Reading thread: queues the message, waiting while the inbox is full.
    void Add(Message message);
    // UI thread, when its event loop no longer runs: handles what waits now,
    // at most kMaxWaiting messages.
    void HandleWaiting();
    // The link is ending: waiting messages are dropped, a waiting reader is
    // released, and nothing is queued any more.
    void Close();

private:
    // UI thread: handles up to kPerTurn waiting messages, then posts itself
    // again while more wait.
    void HandleTurn();
    // Takes the first waiting message out; false when none waits.
    bool TakeNext(Message& message, bool postNextTurn);
    // Posts a HandleTurn call while messages wait and none is on its way
    // (mutex held).
    void PostTurnLocked();

    UiCalls& ui;
    const Hooks hooks;
    std::mutex mutex;
    std::condition_variable room;
    std::deque<Message> waiting;
    bool turnPosted = false;  // a HandleTurn call is posted and has not begun
    bool closed = false;
};

}  // namespace kv
