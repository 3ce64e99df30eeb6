#include "libs/platform/FaultSignals.h"

#include "libs/platform/FaultRecord.h"
#include "libs/platform/MappingFault.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <sys/syscall.h>
#include <unistd.h>

namespace kv {

namespace {

constexpr int kHandled[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kHandledCount = sizeof kHandled / sizeof kHandled[0];

// Written while installing and removing, read by the handler: plain values
// behind an atomic flag, no locks in signal context.
constinit struct sigaction previous[kHandledCount] = {};
constinit std::atomic<bool> installed{false};
constinit std::atomic<decltype(FaultSignalCallbacks::fault)> onFault{nullptr};
constinit std::atomic<decltype(FaultSignalCallbacks::abort)> onAbort{nullptr};
// The thread reporting a crash; 0 when none.
constinit std::atomic<long> crashOwner{0};

long ThisThread() {
    return syscall(SYS_gettid);
}

void SleepMilliseconds(long milliseconds) {
    timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1000000};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

// Returns once this thread owns the report. A second crash of the owner ends
// the process at once; other threads wait for the owner, at most a bounded time.
void TakeCrashOwnership(int signal) {
    const long self = ThisThread();
    constexpr long kStepMilliseconds = 10;
    for (long waited = 0; waited <= kCrashWaitMilliseconds; waited += kStepMilliseconds) {
        long expected = 0;
        if (crashOwner.compare_exchange_strong(expected, self))
            return;
        if (expected == self)
            EndBySignal(signal);
        SleepMilliseconds(kStepMilliseconds);
    }
    EndBySignal(signal);
}

void SetDefaultAction(int signal) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
}

void OnSignal(int signal, siginfo_t* info, void* context) {
    // A guarded touch of a file mapping goes back to its guard (no return).
    ResumeFromMappingFault(signal, *info);
    const int savedErrno = errno;
    TakeCrashOwnership(signal);
    const auto callback = signal == SIGABRT ? onAbort.load() : onFault.load();
    if (callback)
        callback(signal, *info, context);
    // Never left in place: a fault would run into this handler again for ever.
    RemoveFaultSignals();
    crashOwner.store(0);
    // Nothing runs again to raise a sent signal: raise it ourselves.
    if (SignalWasSent(*info))
        EndBySignal(signal);
    // The default action, not the one found at installation: a signal ignored
    // since the process started would let it run on without its crash handling.
    // The faulting instruction runs again under it.
    SetDefaultAction(signal);
    errno = savedErrno;
}

}  // namespace

bool InstallFaultSignals(FaultSignalCallbacks callbacks) {
    onFault.store(callbacks.fault);
    onAbort.store(callbacks.abort);
    if (installed.load())
        return true;
    struct sigaction action {};
    action.sa_sigaction = OnSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    bool all = true;
    for (int i = 0; i < kHandledCount; ++i)
        all = sigaction(kHandled[i], &action, &previous[i]) == 0 && all;
    installed.store(true);
    return all;
}

void RemoveFaultSignals() {
    if (!installed.exchange(false))
        return;
    for (int i = 0; i < kHandledCount; ++i)
        sigaction(kHandled[i], &previous[i], nullptr);
}

bool FaultSignalsInstalled() {
    return installed.load();
}

void EndBySignal(int signal) {
    SetDefaultAction(signal);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    _exit(128 + signal);
}

}  // namespace kv
