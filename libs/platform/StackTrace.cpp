#include "libs/platform/StackTrace.h"

#include <algorithm>
#include <execinfo.h>

namespace kv {

// Not inlined: its own frame is the one left out.
[[gnu::noinline]] int CaptureCallerFrames(void** frames, int most) {
    constexpr int kMostFrames = 257;
    if (frames == nullptr || most <= 0)
        return 0;
    void* all[kMostFrames];
    // A sanitizer's interceptor of backtrace() may add frames of its own: the
    // caller's frames start where our own return address stands.
    constexpr int kSlack = 4;
    const int captured = backtrace(all, std::min(most + 1 + kSlack, kMostFrames));
    void* const caller = __builtin_extract_return_addr(__builtin_return_address(0));
    const int first = static_cast<int>(std::find(all, all + captured, caller) - all);
    const int start = first < captured ? first : 1;
    const int count = std::min(captured - start, most);
    if (count <= 0)
        return 0;
    std::copy(all + start, all + start + count, frames);
    return count;
}

}  // namespace kv
