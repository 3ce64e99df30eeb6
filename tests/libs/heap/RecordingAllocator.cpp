/*
 * Records each allocator call in fixed storage and serves it from the C heap, and RecordingScope
 * pushes it onto the allocator stack for the scope's lifetime.
 */
#include "RecordingAllocator.h"

#include "libs/heap/AllocatorStack.h"

#include <cstdlib>

namespace kv {

void RecordingAllocator::Record(Call call) {
    // Calls beyond kMostCalls are dropped, so count never exceeds 64.
    if (count < kMostCalls)
        calls[count++] = call;
}

void* RecordingAllocator::Alloc(uint64_t size, uint32_t flags, uint32_t tag) {
    void* block = std::malloc(size);
    Record({Kind::Alloc, size, 0, flags, tag, block});
    return block;
}

void* RecordingAllocator::AllocAligned(uint64_t size, uint32_t flags, uint64_t alignment, uint32_t tag) {
    void* block = nullptr;
    // Blocks from posix_memalign are unspecified on failure, so the block is reset to null; the
    // failed call is still recorded.
    if (posix_memalign(&block, alignment, size) != 0)
        block = nullptr;
    Record({Kind::AllocAligned, size, alignment, flags, tag, block});
    return block;
}

void RecordingAllocator::Free(void* block, uint32_t tag) {
    Record({Kind::Free, 0, 0, 0, tag, block});
    std::free(block);
}

void RecordingAllocator::FreeAligned(void* block, uint32_t tag) {
    Record({Kind::FreeAligned, 0, 0, 0, tag, block});
    std::free(block);
}

RecordingScope::RecordingScope(RecordingAllocator& allocator) {
    // Scopes push and pop in strict nesting order.
    AllocatorStack::Instance().allocators.Push(&allocator);
}

RecordingScope::~RecordingScope() {
    AllocatorStack::Instance().allocators.Pop();
}

}  // namespace kv
