#include "libs/platform/StackTrace.h"

#include <algorithm>
#include <execinfo.h>
#include <unwind.h>

#include "libs/platform/FaultRecord.h"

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

namespace {

struct UnwindWalk {
    uint64_t* addresses;
    int most;
    int count = 0;
    int skip = 0;          // frames still to leave out
    uint64_t startAt = 0;  // with a context: the interrupted instruction
    bool started = true;
};

_Unwind_Reason_Code StoreFrame(_Unwind_Context* context, void* argument) {
    UnwindWalk& walk = *static_cast<UnwindWalk*>(argument);
    int beforeInstruction = 0;
    const uint64_t address = _Unwind_GetIPInfo(context, &beforeInstruction);
    if (!walk.started) {
        // The frame below the trampoline is the interrupted one; its address is
        // the instruction itself, not a return address.
        if (!beforeInstruction || address != walk.startAt)
            return _URC_NO_REASON;
        walk.started = true;
    } else if (walk.skip > 0) {
        --walk.skip;
        return _URC_NO_REASON;
    }
    if (address == 0 || walk.count >= walk.most)
        return _URC_END_OF_STACK;
    walk.addresses[walk.count++] = address;
    return _URC_NO_REASON;
}

}  // namespace

[[gnu::noinline]] int CaptureStackFrames(uint64_t* addresses, int most, int skip) {
    if (addresses == nullptr || most <= 0)
        return 0;
    // Our own frame is the first the unwinder reports.
    UnwindWalk walk{addresses, most};
    walk.skip = 1 + (skip > 0 ? skip : 0);
    _Unwind_Backtrace(StoreFrame, &walk);
    return walk.count;
}

int CaptureSignalFrames(const void* context, uint64_t* addresses, int most) {
    if (addresses == nullptr || most <= 0 || context == nullptr)
        return 0;
    UnwindWalk walk{addresses, most};
    walk.startAt = ContextProgramCounter(context);
    walk.started = false;
    _Unwind_Backtrace(StoreFrame, &walk);
    if (walk.count == 0) {
        // The unwinder could not pass the instruction (a jump to nowhere): the
        // instruction alone still names the fault.
        addresses[0] = walk.startAt;
        walk.count = 1;
    }
    return walk.count;
}

}  // namespace kv
