#pragma once
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define KV_POOL_POISONING 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_POOL_POISONING 1
#endif
#endif

#ifdef KV_POOL_POISONING
#include <sanitizer/asan_interface.h>
#endif

namespace kv {

// Under AddressSanitizer a pool's free blocks are poisoned, so a use after the
// release is caught. The sanitizer tracks memory in 8-byte granules: blocks
// of other sizes are left alone. Without the sanitizer these do nothing.
inline void PoisonBlock(void* block, size_t size) {
#ifdef KV_POOL_POISONING
    if (size % 8 == 0)
        __asan_poison_memory_region(block, size);
#else
    (void)block;
    (void)size;
#endif
}

inline void UnpoisonBlock(void* block, size_t size) {
#ifdef KV_POOL_POISONING
    __asan_unpoison_memory_region(block, size);
#else
    (void)block;
    (void)size;
#endif
}

}  // namespace kv
