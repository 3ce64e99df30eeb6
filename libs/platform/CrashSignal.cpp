#include "libs/platform/CrashSignal.h"

#include <csignal>
#include <pthread.h>
#include <unistd.h>

namespace kv {

void EndWithCrashSignal(uintptr_t value) {
    // Raised, not provoked by a store to address 0: the compiler may drop such a
    // store, and the value travels with the signal instead.
    sigval carried{};
    carried.sival_ptr = reinterpret_cast<void*>(value);
    pthread_sigqueue(pthread_self(), SIGSEGV, carried);

    std::signal(SIGSEGV, SIG_DFL);
    sigset_t segv;
    sigemptyset(&segv);
    sigaddset(&segv, SIGSEGV);
    pthread_sigmask(SIG_UNBLOCK, &segv, nullptr);
    raise(SIGSEGV);
    _exit(128 + SIGSEGV);
}

}  // namespace kv
