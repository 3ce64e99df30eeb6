#pragma once
#include "libs/platform/Cpuid.h"

#include <cstdint>
#include <functional>

namespace kv {

// The vector instruction sets the hash paths choose between; each counts only
// when the system also saves the registers it uses.
struct CpuFeatures {
    bool avx2 = false;
    bool gfni = false;
    bool avx512 = false;  // AVX-512 F, BW and VBMI together
};

// Decodes CPUID leaves 0, 1 and 7 and the saved register state (XCR0).
CpuFeatures DecodeCpuFeatures(const std::function<CpuidRegisters(uint32_t)>& cpuid, uint64_t savedRegisterState);

// This processor's, read once.
const CpuFeatures& HostCpuFeatures();

}  // namespace kv
