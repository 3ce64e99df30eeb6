#include "libs/lzma/LzmaWindowBudget.h"

namespace kv {

LzmaWindowBudget& LzmaWindowBudget::Process() {
    static LzmaWindowBudget budget(kProcessBytes);
    return budget;
}

bool LzmaWindowBudget::Take(uint64_t bytes) {
    if (bytes > total)
        return false;
    std::unique_lock<std::mutex> lock(mutex);
    if (total - held < bytes) {
        ++waiting;
        const bool room = released.wait_for(lock, longestWait, [&] { return total - held >= bytes; });
        --waiting;
        if (!room)
            return false;
    }
    held += bytes;
    return true;
}

void LzmaWindowBudget::Give(uint64_t bytes) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        held -= bytes;
    }
    released.notify_all();
}

uint64_t LzmaWindowBudget::Held() const {
    std::lock_guard<std::mutex> lock(mutex);
    return held;
}

uint32_t LzmaWindowBudget::Waiting() const {
    std::lock_guard<std::mutex> lock(mutex);
    return waiting;
}

}  // namespace kv
