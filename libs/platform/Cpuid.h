#pragma once
#include <cstdint>

namespace kv {

// The four registers one CPUID leaf returns.
struct CpuidRegisters {
    uint32_t eax = 0;
    uint32_t ebx = 0;
    uint32_t ecx = 0;
    uint32_t edx = 0;
};

// Executes CPUID for a leaf (sub-leaf 0). All zero where the processor has no
// CPUID instruction (a build for another architecture).
CpuidRegisters CpuidLeaf(uint32_t leaf);

// The register state the operating system saves on a thread switch (XCR0 as
// XGETBV reads it); 0 where the processor or the system has no XSAVE, so no
// vector register beyond the basic ones may be used.
uint64_t SavedRegisterState();

}  // namespace kv
