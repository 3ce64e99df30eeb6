#include "launcher/app/PendingErrorSlot.h"

#include <utility>

namespace kv {

bool PendingErrorSlot::Record(PendingError error) {
    std::lock_guard lock(mutex);
    if (recorded)
        return false;
    recorded = true;
    pending = std::move(error);
    return true;
}

std::optional<PendingError> PendingErrorSlot::Take() {
    std::lock_guard lock(mutex);
    return std::exchange(pending, std::nullopt);
}

}  // namespace kv
