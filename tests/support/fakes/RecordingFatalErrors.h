#pragma once
#include <mutex>
#include <vector>

#include "launcher/services/FatalErrorSink.h"
#include "support/fakes/Recording.h"

namespace kv {

// Keeps every fatal error raised, from any thread, and logs
// "Fatal.Raise <code> <sub-code> <message>".
class RecordingFatalErrors : public FatalErrorSink, public Recording {
public:
    using Recording::Recording;
    void Raise(const PendingError& error) override;

    std::vector<PendingError> Errors() const;
    size_t Count() const;

private:
    mutable std::mutex mutex;
    std::vector<PendingError> errors;
};

}  // namespace kv
