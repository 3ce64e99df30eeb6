#pragma once
#include "launcher/services/PendingError.h"

namespace kv {

// Where a part reports a fatal error, from any thread. The launch stops (it
// asks for its final state first) and the first error reported is shown once;
// its code becomes the launcher's exit code.
class FatalErrorSink {
public:
    virtual ~FatalErrorSink() = default;
    virtual void Raise(const PendingError& error) = 0;
};

}  // namespace kv
