/*
 * Posted calls queue under a mutex and run only when the owning thread drives RunUntil or
 * RunPending. Next waits at most 5 ms for a call, so the deadline is checked between polls.
 */
#include "support/fakes/QueuedUiThread.h"

namespace kv {

void QueuedUiThread::Post(std::function<void()> call) {
    {
        std::lock_guard lock(mutex);
        queue.push_back(std::move(call));
    }
    posted.notify_all();
}

bool QueuedUiThread::IsCurrent() const {
    // noThreadIsCurrent overrides thread identity, so even the owning thread reports false.
    return !noThreadIsCurrent && std::this_thread::get_id() == owner;
}

bool QueuedUiThread::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (done())
            return true;
        // The call runs outside the lock, so it may post further calls.
        if (std::function<void()> call = Next())
            call();
        else if (std::chrono::steady_clock::now() >= end)
            return done();
    }
}

void QueuedUiThread::RunPending() {
    // A zero limit stops at the first empty poll: calls posted meanwhile still run, but it waits
    // no more than about 5 ms for new ones.
    RunUntil([&] { return Pending() == 0; }, std::chrono::milliseconds(0));
}

size_t QueuedUiThread::Pending() {
    std::lock_guard lock(mutex);
    return queue.size();
}

std::function<void()> QueuedUiThread::Next() {
    std::unique_lock lock(mutex);
    posted.wait_for(lock, std::chrono::milliseconds(5), [&] { return !queue.empty(); });
    if (queue.empty())
        return {};
    std::function<void()> call = std::move(queue.front());
    queue.pop_front();
    return call;
}

}  // namespace kv
