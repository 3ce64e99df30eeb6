/*
 * Fills a fixed BackTrace either from the running stack or from a signal's saved context, clearing
 * it first so unused slots read zero.
 */
#include "libs/errors/BackTrace.h"

#include "libs/platform/StackTrace.h"

namespace kv {

[[gnu::noinline]] void CaptureBackTrace(BackTrace& out, uint32_t framesToSkip) {
    out = BackTrace{};
    // One more: this function's own frame.
    const int skip = static_cast<int>(framesToSkip < BackTrace::Capacity ? framesToSkip : BackTrace::Capacity) + 1;
    out.count = CaptureStackFrames(out.addresses, BackTrace::Capacity, skip);
}

void CaptureSignalBackTrace(BackTrace& out, const void* context) {
    out = BackTrace{};
    out.count = CaptureSignalFrames(context, out.addresses, BackTrace::Capacity);
    out.firstIsInstruction = out.count > 0;
}

}  // namespace kv
