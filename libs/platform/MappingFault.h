#pragma once
#include <csignal>
#include <cstdint>

namespace kv {

// Touching a page of a shared file mapping that the file no longer covers
// (it was cut underneath) or that the file system cannot give blocks for
// after all (a full disk under copy-on-write or on a network file system)
// raises SIGBUS on the thread that touched it, which would end the process as
// a crash. Code that touches such a mapping runs the touching part through
// RunCatchingMappingFault: a fault inside the mapping then ends that part
// alone, on that thread, and every other SIGBUS stays a crash. It relies on
// the process's fault handlers (InstallFaultSignals), which ask
// ResumeFromMappingFault first.

// Runs work(context) on the calling thread with SIGBUS faults at addresses in
// [begin, begin + length) caught. True when work ran to its end; false when
// such a fault cut it short, with offset telling where (from begin). A fault
// leaves work where it stood, so work must be plain computation over memory:
// no lock held, no allocation under way, no object to destroy. Not nested.
bool RunCatchingMappingFault(const void* begin, uint64_t length, void (*work)(void* context), void* context,
                             uint64_t& offset);

// For the fault signal handler: when the signal is a SIGBUS raised by a touch
// inside the range of the calling thread's running RunCatchingMappingFault,
// goes back there (never returns); otherwise returns at once.
// Async-signal-safe.
void ResumeFromMappingFault(int signal, const siginfo_t& info);

}  // namespace kv
