/*
 * A mutex guards the error, and the recorded and taken flags are shared by Record and Take.
 */
#include "launcher/app/PendingErrorSlot.h"

#include <utility>

namespace kv {

bool PendingErrorSlot::Record(PendingError error) {
    std::lock_guard lock(mutex);
    if (taken)
        return false;
    pending = std::move(error);
    // std::exchange returns the earlier flag, so only the first Record returns true.
    return !std::exchange(recorded, true);
}

std::optional<PendingError> PendingErrorSlot::Take() {
    std::lock_guard lock(mutex);
    if (pending)
        taken = true;
    return std::exchange(pending, std::nullopt);
}

}  // namespace kv
