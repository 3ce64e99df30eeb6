#pragma once
#include "libs/heap/PooledHeap.h"

#include <cstddef>
#include <new>
#include <string>

namespace kv {

// A standard allocator over the calling thread's pools (alignment 16); blocks
// may be released on any thread. For string buffers and other short-lived
// small storage.
template <class T>
class PoolAllocator {
public:
    using value_type = T;

    PoolAllocator() noexcept = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        if (n > ~size_t{0} / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(PoolAlloc(n * sizeof(T), kAlignment, 0).pointer);
    }
    void deallocate(T* block, size_t) noexcept { PoolFree(block); }

    template <class U>
    bool operator==(const PoolAllocator<U>&) const noexcept {
        return true;
    }

private:
    static constexpr uint64_t kAlignment = 16;
};

// Text whose buffer, once longer than the string's own room, comes from the pools.
using PoolString = std::basic_string<char, std::char_traits<char>, PoolAllocator<char>>;

}  // namespace kv
