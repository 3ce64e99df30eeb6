#pragma once
#include <csignal>

namespace kv {

// The process's handlers of fatal signals: SIGSEGV, SIGBUS, SIGILL, SIGFPE (a
// fault) and SIGABRT. Each runs on the thread's alternate stack when it has one.
// One crash is reported at a time: the first thread to crash owns the report; a
// second fault on that thread ends the process at once, and another thread that
// crashes meanwhile waits a bounded time, then ends the process too. After the
// report every handler is put back as it was before installation, except the
// one of the signal reported: its default action ends the process, even when
// the signal was ignored before (a fault runs its instruction again, a sent
// signal is raised again). A SIGBUS of a guarded touch of a file mapping is
// no crash: it goes back to its guard first (MappingFault.h).
struct FaultSignalCallbacks {
    // Called for a fault signal; context is the handler's ucontext.
    void (*fault)(int signal, const siginfo_t& info, const void* context) = nullptr;
    // Called for SIGABRT.
    void (*abort)(int signal, const siginfo_t& info, const void* context) = nullptr;
};

// Installs the handlers (replacing the callbacks when already installed).
// False when the system refused one of them.
bool InstallFaultSignals(FaultSignalCallbacks callbacks);
// Puts back the actions that were in place before InstallFaultSignals. Safe in
// a signal handler.
void RemoveFaultSignals();
bool FaultSignalsInstalled();

// Ends the process by the signal's default action at once (its exit code
// 128 + signal should the signal be blocked for good). Safe in a signal handler.
[[noreturn]] void EndBySignal(int signal);

// How long a thread that crashes while another reports waits before it ends
// the process itself.
constexpr int kCrashWaitMilliseconds = 10000;

}  // namespace kv
