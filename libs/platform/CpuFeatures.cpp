#include "libs/platform/CpuFeatures.h"

namespace kv {

namespace {

// XCR0: SSE and AVX registers; AVX-512's mask registers and both halves of its
// upper registers.
constexpr uint64_t kAvxState = 0x6;
constexpr uint64_t kAvx512State = 0xE0;

constexpr uint32_t kLeaf1Avx = 1u << 28;
constexpr uint32_t kLeaf7EbxAvx2 = 1u << 5;
constexpr uint32_t kLeaf7EbxAvx512F = 1u << 16;
constexpr uint32_t kLeaf7EbxAvx512Bw = 1u << 30;
constexpr uint32_t kLeaf7EcxAvx512Vbmi = 1u << 1;
constexpr uint32_t kLeaf7EcxGfni = 1u << 8;

bool AllSet(uint64_t value, uint64_t bits) {
    return (value & bits) == bits;
}

}  // namespace

CpuFeatures DecodeCpuFeatures(const std::function<CpuidRegisters(uint32_t)>& cpuid, uint64_t savedRegisterState) {
    CpuFeatures features;
    if (cpuid(0).eax < 7 || !AllSet(cpuid(1).ecx, kLeaf1Avx) || !AllSet(savedRegisterState, kAvxState))
        return features;
    const CpuidRegisters leaf7 = cpuid(7);
    features.avx2 = AllSet(leaf7.ebx, kLeaf7EbxAvx2);
    // GFNI's 256-bit form is the one used, so it counts beside AVX2 only.
    features.gfni = features.avx2 && AllSet(leaf7.ecx, kLeaf7EcxGfni);
    features.avx512 = features.avx2 && AllSet(savedRegisterState, kAvx512State) &&
                      AllSet(leaf7.ebx, kLeaf7EbxAvx512F | kLeaf7EbxAvx512Bw) && AllSet(leaf7.ecx, kLeaf7EcxAvx512Vbmi);
    return features;
}

const CpuFeatures& HostCpuFeatures() {
    static const CpuFeatures features = DecodeCpuFeatures(CpuidLeaf, SavedRegisterState());
    return features;
}

}  // namespace kv
