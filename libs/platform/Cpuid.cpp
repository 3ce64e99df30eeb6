#include "libs/platform/Cpuid.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace kv {

CpuidRegisters CpuidLeaf(uint32_t leaf) {
    CpuidRegisters r;
#if defined(__x86_64__) || defined(__i386__)
    __cpuid_count(leaf, 0, r.eax, r.ebx, r.ecx, r.edx);
#else
    (void)leaf;
#endif
    return r;
}

uint64_t SavedRegisterState() {
#if defined(__x86_64__) || defined(__i386__)
    // XGETBV faults unless the system has turned XSAVE on (leaf 1, ECX bit 27).
    constexpr uint32_t kOsXsave = 1u << 27;
    if ((CpuidLeaf(1).ecx & kOsXsave) == 0)
        return 0;
    uint32_t low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (static_cast<uint64_t>(high) << 32) | low;
#else
    return 0;
#endif
}

}  // namespace kv
