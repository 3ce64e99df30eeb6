#pragma once
#include <cstdint>

namespace kv {

// The return addresses of one thread's stack, innermost first.
struct BackTrace {
    static constexpr int32_t Capacity = 100;

    int32_t count = 0;                  // valid entries
    uint64_t addresses[Capacity] = {};  // entries past count are zero
    // addresses[0] is the instruction that failed rather than a return
    // address, so it is looked up as it stands.
    bool firstIsInstruction = false;
};

// Fills out with the caller's stack: addresses[0] lies in the caller of
// CaptureBackTrace after framesToSkip more frames are left out. Allocates nothing.
void CaptureBackTrace(BackTrace& out, uint32_t framesToSkip);

// Fills out with the stack of the thread a signal interrupted, from inside its
// handler: the interrupted instruction first. context: the handler's ucontext.
void CaptureSignalBackTrace(BackTrace& out, const void* context);

}  // namespace kv
