#include "launcher/client/ClientInbox.h"

#include <utility>

namespace kv {

ClientInbox::ClientInbox(UiCalls& ui, Hooks hooks) : ui(ui), hooks(std::move(hooks)) {}

void ClientInbox::Add(Message message) {
    const bool progress = hooks.isProgress(message);
    std::unique_lock lock(mutex);
    room.wait(lock, [&] { return waiting.size() < kMaxWaiting || closed || hooks.readerStopped(); });
    if (closed)
        return;
    if (progress && !waiting.empty() && hooks.isProgress(waiting.back()))
        waiting.back() = std::move(message);
    else
        waiting.push_back(std::move(message));
    PostTurnLocked();
}

void ClientInbox::HandleTurn() {
    {
        std::lock_guard lock(mutex);
        turnPosted = false;  // this call has begun
    }
    Message message;
    // A message may open a dialog whose own event loop must go on handling
    // what follows, in order, while this call waits for it: the next turn is
    // posted before each message is handled.
    for (size_t handled = 0; handled < kPerTurn && TakeNext(message, true); ++handled)
        hooks.handle(message);
    // Let the event loop draw and take input before the rest.
    std::lock_guard lock(mutex);
    PostTurnLocked();
}

void ClientInbox::HandleWaiting() {
    Message message;
    for (size_t handled = 0; handled < kMaxWaiting && TakeNext(message, false); ++handled)
        hooks.handle(message);
}

bool ClientInbox::TakeNext(Message& message, bool postNextTurn) {
    {
        std::lock_guard lock(mutex);
        if (waiting.empty())
            return false;
        message = std::move(waiting.front());
        waiting.pop_front();
        if (postNextTurn)
            PostTurnLocked();
    }
    room.notify_one();
    return true;
}

void ClientInbox::PostTurnLocked() {
    if (waiting.empty() || turnPosted)
        return;
    turnPosted = true;
    ui.Post([this] { HandleTurn(); });
}

void ClientInbox::Close() {
    {
        std::lock_guard lock(mutex);
        closed = true;
        waiting.clear();
    }
    room.notify_all();
}

}  // namespace kv
