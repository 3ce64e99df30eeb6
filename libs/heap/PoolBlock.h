#pragma once
#include <cstdint>

namespace kv {

enum class PoolBlockKind : uint32_t {
    None = 0,
    Storage = 1,   // a block of a pool's own storage
    Overflow = 2,  // taken from the allocation context
};

// One block of a pool, passed by value.
struct PoolBlock {
    PoolBlockKind kind = PoolBlockKind::None;
    void* pointer = nullptr;
    // Storage: the block's number. Overflow: the pool's block count plus the
    // overflow blocks that were out before this one.
    uint64_t index = 0;
};

}  // namespace kv
