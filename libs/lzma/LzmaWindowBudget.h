#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace kv {

// The memory that decoders keeping a window of their own (an output that
// cannot take the expansion in place) share: however many streams expand at
// once and whatever dictionaries they were packed with, their windows
// together stay within one budget. A window waits for room while others hold
// it (each gives its room back when its stream ends), but not for long: the
// stream it belongs to stands still meanwhile, and a transfer that feeds it
// gives up after a minute without progress. A window that finds no room in
// time is refused, as is one larger than the whole budget (at once).
class LzmaWindowBudget {
public:
    // The process's budget: four windows of the strongest common presets.
    static constexpr uint64_t kProcessBytes = 256u << 20;
    // How long a window waits for room: well within the minute a transfer
    // may go without progress.
    static constexpr std::chrono::milliseconds kLongestWait{15000};

    explicit LzmaWindowBudget(uint64_t bytes, std::chrono::milliseconds longestWait = kLongestWait)
        : total(bytes), longestWait(longestWait) {}
    LzmaWindowBudget(const LzmaWindowBudget&) = delete;
    LzmaWindowBudget& operator=(const LzmaWindowBudget&) = delete;

    // The one all decoders share unless given another.
    static LzmaWindowBudget& Process();

    // Takes bytes of the budget, waiting while too much of it is held; false,
    // with nothing taken, when bytes exceed the whole budget (at once) or no
    // room was given back within the longest wait.
    bool Take(uint64_t bytes);
    // Gives back bytes taken before.
    void Give(uint64_t bytes);

    uint64_t Held() const;
    // How many takers wait for room now.
    uint32_t Waiting() const;

private:
    const uint64_t total;
    const std::chrono::milliseconds longestWait;
    mutable std::mutex mutex;
    std::condition_variable released;
    uint64_t held = 0;
    uint32_t waiting = 0;
};

}  // namespace kv
