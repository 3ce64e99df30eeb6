#include "libs/platform/MappingFault.h"

#include "libs/platform/FaultRecord.h"

#include <setjmp.h>

#include <atomic>

namespace kv {

namespace {

// One per thread; the handler reads the faulting thread's own. Plain data
// with no constructor, so reaching it runs no code of the C++ runtime, and
// its thread has written it before any fault it guards.
struct Guard {
    sigjmp_buf resume;
    uintptr_t begin;
    uintptr_t end;
    uintptr_t faultAddress;
    volatile sig_atomic_t armed;
};

thread_local Guard guard;

}  // namespace

bool RunCatchingMappingFault(const void* begin, uint64_t length, void (*work)(void* context), void* context,
                             uint64_t& offset) {
    Guard& own = guard;
    own.begin = reinterpret_cast<uintptr_t>(begin);
    own.end = own.begin + length;
    // The signal mask is saved too: the jump back leaves SIGBUS unblocked.
    if (sigsetjmp(own.resume, 1) != 0) {
        offset = own.faultAddress - own.begin;
        return false;
    }
    std::atomic_signal_fence(std::memory_order_seq_cst);
    own.armed = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    work(context);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    own.armed = 0;
    return true;
}

void ResumeFromMappingFault(int signal, const siginfo_t& info) {
    if (signal != SIGBUS || SignalWasSent(info))
        return;
    Guard& own = guard;
    const uintptr_t address = reinterpret_cast<uintptr_t>(info.si_addr);
    if (!own.armed || address < own.begin || address >= own.end)
        return;
    own.armed = 0;
    own.faultAddress = address;
    siglongjmp(own.resume, 1);
}

}  // namespace kv
