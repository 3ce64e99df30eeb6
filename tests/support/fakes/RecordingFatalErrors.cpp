/*
 * Keeps each raised error in arrival order under a mutex and logs it with its fatal code mapped
 * through ToExitCode.
 */
#include "support/fakes/RecordingFatalErrors.h"

#include <string>

namespace kv {

void RecordingFatalErrors::Raise(const PendingError& error) {
    {
        std::lock_guard lock(mutex);
        errors.push_back(error);
    }
    // The log shows the exit code ToExitCode derives from fatalCode rather than fatalCode itself,
    // followed by the sub-code and the message key.
    log.Record("Fatal.Raise " + std::to_string(ToExitCode(error.fatalCode)) + " " + std::to_string(error.subCode) +
               " " + error.messageKey);
}

std::vector<PendingError> RecordingFatalErrors::Errors() const {
    std::lock_guard lock(mutex);
    return errors;
}

size_t RecordingFatalErrors::Count() const {
    std::lock_guard lock(mutex);
    return errors.size();
}

}  // namespace kv
