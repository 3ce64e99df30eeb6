#pragma once

namespace kv {

// Return addresses on the calling thread's stack, for the heap's allocation
// records: frames[0] lies in the function that calls CaptureCallerFrames, then
// come its callers, outermost last. At most `most` are stored; the count stored
// (0 when most is not positive or nothing could be read).
int CaptureCallerFrames(void** frames, int most);

}  // namespace kv
