#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace kv {

// The memory that decoders keeping a window of their own (an output that
// cannot take the expansion in place) share: however many streams expand at
// once and whatever dictionaries they were packed with, their windows
// together stay within one budget. A window waits for room while others hold
// it (each gives its room back when its stream ends); one larger than the
// whole budget is refused at once.
class LzmaWindowBudget {
public:
    // The process's budget: four windows of the strongest common presets.
    static constexpr uint64_t kProcessBytes = 256u << 20;

    explicit LzmaWindowBudget(uint64_t bytes) : total(bytes) {}
    LzmaWindowBudget(const LzmaWindowBudget&) = delete;
    LzmaWindowBudget& operator=(const LzmaWindowBudget&) = delete;

    // The one all decoders share unless given another.
    static LzmaWindowBudget& Process();

    // Takes bytes of the budget, waiting while too much of it is held; false
    // at once, with nothing taken, when bytes exceed the whole budget.
    bool Take(uint64_t bytes);
    // Gives back bytes taken before.
    void Give(uint64_t bytes);

    uint64_t Held() const;
    // How many takers wait for room now.
    uint32_t Waiting() const;

private:
    const uint64_t total;
    mutable std::mutex mutex;
    std::condition_variable released;
    uint64_t held = 0;
    uint32_t waiting = 0;
};

}  // namespace kv
