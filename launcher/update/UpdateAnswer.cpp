/*
 * Hands the player's update choice from one thread to another under one mutex: Give and Stop each
 * set their flag and wake the waiter, and Wait returns once either flag is set.
 */
#include "launcher/update/UpdateAnswer.h"

namespace kv {

void UpdateAnswer::Clear() {
    std::lock_guard lock(mutex);
    choice = UpdateChoice::None;
    answered = false;
}

void UpdateAnswer::Give(UpdateChoice answer) {
    {
        std::lock_guard lock(mutex);
        choice = answer;
        answered = true;
    }
    given.notify_all();
}

std::optional<UpdateChoice> UpdateAnswer::Wait() {
    std::unique_lock lock(mutex);
    given.wait(lock, [this] { return answered || stopped; });
    // Stop without an answer yields none, but an answer given before Stop still comes back.
    if (!answered)
        return std::nullopt;
    return choice;
}

void UpdateAnswer::Stop() {
    {
        std::lock_guard lock(mutex);
        stopped = true;
    }
    given.notify_all();
}

}  // namespace kv
