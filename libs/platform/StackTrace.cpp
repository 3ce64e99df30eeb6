#include "libs/platform/StackTrace.h"

#include <algorithm>
#include <execinfo.h>

// Not inlined: its own frame is the one left out.
[[gnu::noinline]] int CaptureCallerFrames(void** frames, int most) {
    // Room for this function's own frame and for those of a backtrace wrapped
    // by a sanitizer's interceptor.
    constexpr int kOwnFrames = 4;
    constexpr int kMostFrames = 256 + kOwnFrames;
    if (frames == nullptr || most <= 0)
        return 0;
    void* const caller = __builtin_extract_return_addr(__builtin_return_address(0));
    void* all[kMostFrames];
    const int captured = backtrace(all, std::min(most + kOwnFrames, kMostFrames));
    // The caller's frame starts where this function returns to; should that not
    // be among the first frames, only this function's own frame is left out.
    void** const ownEnd = all + std::min(captured, kOwnFrames);
    void** const found = std::find(all, ownEnd, caller);
    const int first = found != ownEnd ? static_cast<int>(found - all) : 1;
    const int count = std::max(0, std::min(captured - first, most));
    std::copy(all + first, all + first + count, frames);
    return count;
}
