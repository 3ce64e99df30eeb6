#pragma once
#include <cstdint>

namespace kv {

// Base of the allocators the allocation context can hold. The flags and tag
// each call carries are opaque: allocators pass them on and need not read them.
class Allocator {
public:
    virtual ~Allocator() = default;

    // A block of size bytes, or null.
    virtual void* Alloc(uint64_t size, uint32_t flags, uint32_t tag) = 0;
    // A block of size bytes aligned to alignment (a power of two), or null.
    virtual void* AllocAligned(uint64_t size, uint32_t flags, uint64_t alignment, uint32_t tag) = 0;
    // Releases a block from Alloc.
    virtual void Free(void* block, uint32_t tag) = 0;
    // Releases a block from AllocAligned.
    virtual void FreeAligned(void* block, uint32_t tag) = 0;

    // Called at shutdown before an allocator is taken off the context.
    virtual void BeforeRemove() {}
    virtual bool HasOutstandingAllocations() { return false; }
    virtual void ReportOutstandingAllocations() {}
    // Fills buffer with up to backTraceDepth return addresses of the caller.
    virtual void CaptureBackTrace(void** buffer, uint32_t framesToSkip) {
        (void)buffer;
        (void)framesToSkip;
    }

    bool captureBackTraces = false;
    uint32_t backTraceDepth = 0;

protected:
    constexpr Allocator() = default;
    constexpr Allocator(bool captureBackTraces, uint32_t backTraceDepth)
        : captureBackTraces(captureBackTraces), backTraceDepth(backTraceDepth) {}
};

}  // namespace kv
