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
    const int captured = backtrace(all, std::min(most + 1, kMostFrames));
    if (captured <= 1)
        return 0;
    std::copy(all + 1, all + captured, frames);
    return captured - 1;
}

}  // namespace kv
