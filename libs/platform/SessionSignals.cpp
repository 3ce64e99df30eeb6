/*
 * Catches session-ending signals with a handler that only writes the signal's number into a
 * non-blocking self-pipe. Wait polls the pipe's read end together with a wake descriptor and
 * returns one number per call. Install must run first, or Wait returns -1. EndProcess puts back
 * the default action, unblocks the signal and raises it, so the exit status reports the signal.
 */
#include "libs/platform/SessionSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>

namespace kv {

namespace {

constexpr int kCaught[] = {SIGTERM, SIGHUP, SIGINT};

// The self-pipe: [0] read by the program's thread, [1] written by the handler.
int selfPipe[2] = {-1, -1};
std::atomic<bool> installed{false};

void OnSessionSignal(int signal) {
    // errno is saved and put back because the handler may interrupt code that is about to read
    // errno, and the write here can change it.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // Non-blocking: with the pipe full, signals already wait to be read.
    [[maybe_unused]] const ssize_t written = write(selfPipe[1], &number, 1);
    errno = saved;
}

bool IgnoredAtStart(int signal) {
    struct sigaction current {};
    return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

bool InstallOnce() {
    if (pipe2(selfPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = OnSessionSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // other threads' calls go on undisturbed
    for (const int signal : kCaught) {
        if (!IgnoredAtStart(signal))
            sigaction(signal, &action, nullptr);
    }
    installed = true;
    return true;
}

}  // namespace

bool SessionSignals::Install() {
    static std::once_flag once;
    static bool result = false;
    // With call_once, callers that arrive together wait for a single setup, and every caller gets
    // that setup's result.
    std::call_once(once, [] { result = InstallOnce(); });
    return result;
}

int SessionSignals::Wait(int wakeFd, int timeoutMs) {
    if (!installed)
        return -1;
    pollfd entries[2] = {{selfPipe[0], POLLIN, 0}, {wakeFd, POLLIN, 0}};
    for (;;) {
        const int ready = poll(entries, 2, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        // A wake takes precedence over a pending signal, since wakeFd is checked before the pipe
        // is read.
        if (ready < 0 || (entries[1].revents & POLLIN) != 0)
            return -1;
        if (ready == 0)
            return 0;
        unsigned char number = 0;
        // The pipe is non-blocking: if another reader emptied it first, this read fails and the
        // loop polls again instead of blocking.
        if (read(selfPipe[0], &number, 1) == 1)
            return number;
    }
}

void SessionSignals::EndProcess(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    // The default action is set before the signal is unblocked, so the raised signal ends the
    // process instead of reaching OnSessionSignal.
    sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    _exit(128 + signal);  // a signal whose default is not to end the process
}

}  // namespace kv
