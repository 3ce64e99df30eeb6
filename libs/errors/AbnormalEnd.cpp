#include "libs/errors/AbnormalEnd.h"

#include <csignal>
#include <pthread.h>
#include <unistd.h>

void EndProcessAbnormally(uint32_t marker) {
    // Raised, not provoked by a store to address 0: the compiler may drop such a
    // store, and the marker travels with the signal instead.
    sigval value{};
    value.sival_ptr = reinterpret_cast<void*>(static_cast<uintptr_t>(marker));
    pthread_sigqueue(pthread_self(), SIGSEGV, value);

    std::signal(SIGSEGV, SIG_DFL);
    sigset_t segv;
    sigemptyset(&segv);
    sigaddset(&segv, SIGSEGV);
    pthread_sigmask(SIG_UNBLOCK, &segv, nullptr);
    raise(SIGSEGV);
    _exit(128 + SIGSEGV);
}
