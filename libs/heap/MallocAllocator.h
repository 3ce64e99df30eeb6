#pragma once
#include "libs/heap/Allocator.h"
#include "libs/heap/Permanent.h"

#include <atomic>
#include <cstdint>

namespace kv {

// Told the size of every allocation the C heap could not serve.
class OutOfMemoryHandler {
public:
    virtual void OnOutOfMemory(uint64_t size) = 0;

protected:
    ~OutOfMemoryHandler() = default;
};

// The allocator over the C heap; its one instance exists from load time and is
// never destroyed, so the static objects of shared libraries may allocate and
// release before the runtime starts and after it has shut down.
class MallocAllocator final : public Allocator {
public:
    constexpr MallocAllocator() : Allocator(true, 24) {}

    void* Alloc(uint64_t size, uint32_t flags, uint32_t tag) override;
    void* AllocAligned(uint64_t size, uint32_t flags, uint64_t alignment, uint32_t tag) override;
    void Free(void* block, uint32_t tag) override;
    void FreeAligned(void* block, uint32_t tag) override;
    void CaptureBackTrace(void** buffer, uint32_t framesToSkip) override;

    static MallocAllocator& Instance();

    // Null unless set; called before a failed allocation returns null.
    static constinit std::atomic<OutOfMemoryHandler*> OutOfMemoryCallback;
    // Every Alloc and AllocAligned call, served or not; every Free and FreeAligned call.
    static constinit std::atomic<uint64_t> allocationCount;
    static constinit std::atomic<uint64_t> freeCount;

private:
    static void* Failed(uint64_t size);
};

// The one instance, ready at load time.
extern constinit Permanent<MallocAllocator> permanentMallocAllocator;

}  // namespace kv
