#pragma once
#include <cstdint>
#include <string>

#include "launcher/services/FatalCode.h"
#include "libs/files/ErrorPair.h"

namespace kv {

// Where a part reports a fatal error, from any thread. The launch stops (it
// asks for its final state first) and the first error reported is shown once;
// its code becomes the launcher's exit code.
class FatalErrorSink {
public:
    virtual ~FatalErrorSink() = default;
    // message: a configuration message key, or a text shown as it stands.
    // pair and path: the system error and the file or folder concerned, if any.
    virtual void Raise(FatalCode code, int32_t subCode, const std::string& message, const ErrorPair& pair = {},
                       const std::string& path = {}) = 0;
};

}  // namespace kv
