#include "libs/platform/SignalHandlerGuard.h"

namespace kv {

namespace {

int LastSignal() {
    return SIGRTMAX;
}

#ifndef SA_RESTORER
#define SA_RESTORER 0
#endif

// Compares what a handler does: the C library adds its own restorer flag and
// copies only the kernel's part of the mask, so raw bytes are not comparable.
bool SameAction(const struct sigaction& a, const struct sigaction& b) {
    if (a.sa_handler != b.sa_handler || (a.sa_flags & ~SA_RESTORER) != (b.sa_flags & ~SA_RESTORER))
        return false;
    for (int sig = 1; sig <= LastSignal(); ++sig)
        if (sigismember(&a.sa_mask, sig) != sigismember(&b.sa_mask, sig))
            return false;
    return true;
}

}  // namespace

SignalHandlerGuard::SignalHandlerGuard() {
    int last = LastSignal();
    saved.resize(static_cast<size_t>(last) + 1);
    valid.assign(static_cast<size_t>(last) + 1, false);
    for (int sig = 1; sig <= last; ++sig)
        valid[static_cast<size_t>(sig)] = sigaction(sig, nullptr, &saved[static_cast<size_t>(sig)]) == 0;
}

SignalHandlerGuard::~SignalHandlerGuard() {
    Restore();
}

void SignalHandlerGuard::Restore() {
    restored = 0;
    for (size_t sig = 1; sig < saved.size(); ++sig) {
        struct sigaction now {};
        if (!valid[sig] || sigaction(static_cast<int>(sig), nullptr, &now) != 0)
            continue;
        if (!SameAction(now, saved[sig]) && sigaction(static_cast<int>(sig), &saved[sig], nullptr) == 0)
            ++restored;
    }
}

}  // namespace kv
