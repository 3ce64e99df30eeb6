#pragma once
#include "launcher/services/PendingError.h"

#include <mutex>
#include <optional>

namespace kv {

// The one pending fatal error of the process. Several threads may meet a fatal
// error at once (every client-file job of a launch can fail together): the
// first error recorded wins and is shown exactly once, and every later one is
// dropped, so the player sees one box and the launcher exits with the first
// error's code. Safe to use from any thread.
class PendingErrorSlot {
public:
    // Keeps error when it is the first one recorded; true then, and the caller
    // asks for it to be shown. Later errors are dropped (false), also once the
    // first has been shown.
    bool Record(PendingError error);
    // The recorded error the first time it is taken; nothing before it is
    // recorded and ever after, so no error is shown twice.
    std::optional<PendingError> Take();

private:
    std::mutex mutex;
    bool recorded = false;
    std::optional<PendingError> pending;
};

}  // namespace kv
