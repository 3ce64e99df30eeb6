#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "launcher/services/UiThread.h"

namespace kv {

// The UI thread of a test without the UI library: the thread that made it is
// the UI thread, and posted calls wait until that thread runs them.
class QueuedUiThread : public UiThread {
public:
    void Post(std::function<void()> call) override;
    bool IsCurrent() const override;

    // Runs posted calls until done() holds or the limit passes; done()'s last answer.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Runs the calls posted so far and those they post.
    void RunPending();
    // Calls posted and not yet run.
    size_t Pending();

    // For a caller that must never be taken for the UI thread: no thread is it.
    std::atomic<bool> noThreadIsCurrent{false};

private:
    // The next posted call, waiting a little for one; empty when none came.
    std::function<void()> Next();

    std::mutex mutex;
    std::condition_variable posted;
    std::deque<std::function<void()>> queue;
    const std::thread::id owner = std::this_thread::get_id();
};

}  // namespace kv
