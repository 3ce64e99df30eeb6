#pragma once
#include "libs/heap/BlockPool.h"

#include <algorithm>
#include <cstdint>

namespace kv {

// A pool of one size class in a per-thread or the global table: the pool with
// its address range, block size, alignment and the flags it was set up with.
class SizeClassPool : public BlockPool {
public:
    // The pool gets flags plus PoolSizeClass and an alignment of at least 16.
    SizeClassPool(uint64_t blockSize, uint64_t count, uint64_t alignment, uint32_t flags);

    bool InRange(const void* address) const {
        const auto value = reinterpret_cast<uintptr_t>(address);
        return rangeStart <= value && value < rangeEnd;
    }
    uint32_t ClassFlags() const { return classFlags; }
    // The alignment every block keeps: blocks of 4 or 8 bytes laid side by
    // side keep no more than their size, whatever the storage's alignment.
    uint64_t BlockAlignment() const { return std::min(Alignment(), BlockSize() & (~BlockSize() + 1)); }

private:
    // Set once; read by any thread without a lock.
    const uintptr_t rangeStart;
    const uintptr_t rangeEnd;
    const uint32_t classFlags;
};

}  // namespace kv
