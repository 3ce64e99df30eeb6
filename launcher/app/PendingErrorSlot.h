#pragma once
#include "launcher/services/PendingError.h"

#include <mutex>
#include <optional>

namespace kv {

// The one pending fatal error of the process. Several threads may meet a fatal
// error at once (every client-file job of a launch can fail together): until
// the box is shown, a newer error replaces the one recorded before it, so the
// box shows the newest error and the launcher exits with its code. Once the
// box is shown, later errors are dropped: the player sees one box. Safe to use
// from any thread.
class PendingErrorSlot {
public:
    // Keeps error, in place of one recorded before and not shown yet; drops
    // it once an error has been taken for showing. True when the caller must
    // ask for the box: this is the first error recorded.
    bool Record(PendingError error);
    // The newest recorded error the first time one is taken; nothing before
    // an error is recorded and ever after, so no box is shown twice.
    std::optional<PendingError> Take();

private:
    std::mutex mutex;
    bool recorded = false;
    bool taken = false;
    std::optional<PendingError> pending;
};

}  // namespace kv
