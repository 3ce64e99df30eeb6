/*
 * Builds a size-class pool: the base pool gets PoolSizeClass and an alignment of at least 16, the
 * storage bounds are cached for lock-free range checks, and classFlags keeps the caller's flags
 * without PoolSizeClass.
 */
#include "libs/heap/SizeClassPool.h"

#include <algorithm>

namespace kv {

SizeClassPool::SizeClassPool(uint64_t blockSize, uint64_t count, uint64_t alignment, uint32_t flags)
    : BlockPool(count, blockSize, flags | PoolSizeClass, std::max<uint64_t>(alignment, 16)),
      rangeStart(reinterpret_cast<uintptr_t>(Storage())),
      rangeEnd(reinterpret_cast<uintptr_t>(StorageEnd())),
      classFlags(flags) {}

}  // namespace kv
