// The program's global operator new and delete: every form goes through the
// allocation context, so the UI library, the standard containers and our own
// code allocate alike. All forms are replaced, so that no library's own
// definition of one of them can be pulled in beside ours. Linked whole into
// every executable.
#include "libs/heap/AllocatorStack.h"

#include <algorithm>
#include <cstddef>
#include <new>

// The replaced operators stay global; what they call is ours.
using namespace kv;

namespace {
constexpr uint64_t kBlockAlignment = 16;

// operator new must give distinct blocks also for size 0.
uint64_t BlockSize(size_t size) {
    return size ? size : 1;
}

uint64_t BlockAlignment(std::align_val_t alignment) {
    return std::max<uint64_t>(static_cast<uint64_t>(alignment), kBlockAlignment);
}

void* NewBlock(size_t size, uint64_t alignment) {
    return AllocateAligned(BlockSize(size), alignment);
}

// The nothrow forms keep their promise of null on failure.
void* TryNewBlock(size_t size, uint64_t alignment) noexcept {
    return AllocatorStack::AllocAligned(BlockSize(size), alignment);
}

void DeleteBlock(void* block) noexcept {
    if (block)
        AllocatorStack::FreeAligned(block);
}
}  // namespace

void* operator new(size_t size) {
    return NewBlock(size, kBlockAlignment);
}
void* operator new[](size_t size) {
    return NewBlock(size, kBlockAlignment);
}
void* operator new(size_t size, std::align_val_t alignment) {
    return NewBlock(size, BlockAlignment(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment) {
    return NewBlock(size, BlockAlignment(alignment));
}

void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return TryNewBlock(size, kBlockAlignment);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return TryNewBlock(size, kBlockAlignment);
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return TryNewBlock(size, BlockAlignment(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return TryNewBlock(size, BlockAlignment(alignment));
}

void operator delete(void* block) noexcept {
    DeleteBlock(block);
}
void operator delete[](void* block) noexcept {
    DeleteBlock(block);
}
void operator delete(void* block, size_t) noexcept {
    DeleteBlock(block);
}
void operator delete[](void* block, size_t) noexcept {
    DeleteBlock(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    DeleteBlock(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    DeleteBlock(block);
}
void operator delete(void* block, size_t, std::align_val_t) noexcept {
    DeleteBlock(block);
}
void operator delete[](void* block, size_t, std::align_val_t) noexcept {
    DeleteBlock(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    DeleteBlock(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    DeleteBlock(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    DeleteBlock(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    DeleteBlock(block);
}
