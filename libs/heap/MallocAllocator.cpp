/*
 * Serves allocations straight from the C heap and counts them: every Alloc or AllocAligned call
 * adds to allocationCount, whether or not it succeeds, and every Free or FreeAligned call adds to
 * freeCount. A failure goes through Failed, which tells the out-of-memory handler the size before
 * null is returned. Flags and tags are ignored. The one instance lives in a Permanent and is never
 * destroyed.
 */
#include "libs/heap/MallocAllocator.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "libs/platform/StackTrace.h"

namespace kv {

constinit std::atomic<OutOfMemoryHandler*> MallocAllocator::OutOfMemoryCallback{nullptr};
constinit std::atomic<uint64_t> MallocAllocator::allocationCount{0};
constinit std::atomic<uint64_t> MallocAllocator::freeCount{0};
constinit Permanent<MallocAllocator> permanentMallocAllocator;

namespace {
// Clearing the lowest set bit leaves zero only for a power of two: 16 & 15 is 0, while 24 & 23 is
// 16. Zero is ruled out explicitly.
bool IsPowerOfTwo(uint64_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

// Relaxed order is enough because only the totals matter; the increment orders no other memory.
void Count(std::atomic<uint64_t>& counter) {
    counter.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

MallocAllocator& MallocAllocator::Instance() {
    return permanentMallocAllocator.value;
}

// The handler only hears of the failure; the caller still gets null. With no handler set, nothing
// is reported here.
void* MallocAllocator::Failed(uint64_t size) {
    if (OutOfMemoryHandler* handler = OutOfMemoryCallback.load())
        handler->OnOutOfMemory(size);
    return nullptr;
}

void* MallocAllocator::Alloc(uint64_t size, uint32_t, uint32_t) {
    Count(allocationCount);
    void* block = std::malloc(size);
    return block ? block : Failed(size);
}

void* MallocAllocator::AllocAligned(uint64_t size, uint32_t, uint64_t alignment, uint32_t) {
    Count(allocationCount);
    // An alignment of 0, or one that is not a power of two, counts as a failed allocation, so the
    // handler hears of it too.
    if (!IsPowerOfTwo(alignment))
        return Failed(size);
    void* block = nullptr;
    // posix_memalign needs a power-of-two multiple of sizeof(void*), so an alignment of 4 is
    // raised to pointer size. A nonzero return means failure.
    if (posix_memalign(&block, std::max<uint64_t>(alignment, sizeof(void*)), size) != 0)
        return Failed(size);
    return block;
}

void MallocAllocator::Free(void* block, uint32_t) {
    Count(freeCount);
    std::free(block);
}

// The C heap releases aligned blocks with free as well.
void MallocAllocator::FreeAligned(void* block, uint32_t) {
    Count(freeCount);
    std::free(block);
}

void MallocAllocator::CaptureBackTrace(void** buffer, uint32_t framesToSkip) {
    if (!buffer)
        return;
    // The buffer is cleared first, so entries past the captured frames read as null, and all of
    // them do when capture is off.
    std::memset(buffer, 0, backTraceDepth * sizeof(void*));
    if (!captureBackTraces)
        return;
    constexpr int kMostFrames = 256;
    void* frames[kMostFrames];
    // One more frame to skip: this function itself.
    int wanted = static_cast<int>(std::min<uint64_t>(uint64_t{framesToSkip} + 1 + backTraceDepth, kMostFrames));
    int captured = CaptureCallerFrames(frames, wanted);
    // With framesToSkip 2 and a depth of 24, 27 frames are asked for; the first 3 are dropped and
    // at most 24 are copied. A short capture never skips more frames than it holds.
    int skipped = std::min<int>(captured, static_cast<int>(framesToSkip) + 1);
    std::copy(frames + skipped, frames + captured, buffer);
}

}  // namespace kv
