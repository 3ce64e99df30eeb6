#pragma once
#include <csignal>
#include <vector>

namespace kv {

// Keeps the process's signal handlers as they were across a call into code we
// do not control (graphics drivers loaded at run time): on destruction every
// handler that changed meanwhile is put back, so our crash handling stays in place.
class SignalHandlerGuard {
public:
    SignalHandlerGuard();
    ~SignalHandlerGuard();
    SignalHandlerGuard(const SignalHandlerGuard&) = delete;
    SignalHandlerGuard& operator=(const SignalHandlerGuard&) = delete;

    // How many handlers the destructor (or the last Restore) put back.
    int RestoredCount() const { return restored; }
    // Puts back what changed since construction; may be called more than once.
    void Restore();

private:
    std::vector<struct sigaction> saved;  // index: signal number
    std::vector<bool> valid;
    int restored = 0;
};

}  // namespace kv
