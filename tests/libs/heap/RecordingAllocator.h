#pragma once
#include "libs/heap/Allocator.h"

#include <cstdint>

namespace kv {

// Records the calls that reach it (in fixed storage: it must not allocate) and
// serves them from the C heap. Pushed onto the context for a few statements at a
// time, by RecordingScope.
class RecordingAllocator final : public Allocator {
public:
    enum class Kind { Alloc, AllocAligned, Free, FreeAligned };
    struct Call {
        Kind kind;
        uint64_t size;
        uint64_t alignment;
        uint32_t flags;
        uint32_t tag;
        void* block;
    };

    void* Alloc(uint64_t size, uint32_t flags, uint32_t tag) override;
    void* AllocAligned(uint64_t size, uint32_t flags, uint64_t alignment, uint32_t tag) override;
    void Free(void* block, uint32_t tag) override;
    void FreeAligned(void* block, uint32_t tag) override;

    static constexpr int kMostCalls = 64;
    Call calls[kMostCalls] = {};
    int count = 0;

private:
    void Record(Call call);
};

// Puts the allocator on top of the context for its lifetime.
class RecordingScope {
public:
    explicit RecordingScope(RecordingAllocator& allocator);
    ~RecordingScope();
};

}  // namespace kv
