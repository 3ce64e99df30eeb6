#pragma once
#include <cstdint>

namespace kv {

// Return addresses on the calling thread's stack, for the heap's allocation
// records: frames[0] lies in the function that calls CaptureCallerFrames, then
// come its callers, outermost last. At most `most` are stored; the count stored
// (0 when most is not positive or nothing could be read).
int CaptureCallerFrames(void** frames, int most);

// The calling thread's frames by the unwinder of the C++ runtime, which needs
// no heap and may run in a signal handler: addresses[0] lies in the caller of
// CaptureStackFrames after `skip` more frames are left out, then come its
// callers. Stores at most `most`; returns the count stored.
int CaptureStackFrames(uint64_t* addresses, int most, int skip);

// The frames of the thread a signal interrupted, from inside its handler:
// addresses[0] is the interrupted instruction itself (context is the handler's
// ucontext), then the return addresses of its callers; the handler's own frames
// and the signal trampoline are left out. At least that instruction is stored
// when most > 0 and there is a context.
int CaptureSignalFrames(const void* context, uint64_t* addresses, int most);

}  // namespace kv
