/*
 * Checks DecodeCpuFeatures against a table of made-up processor answers, then checks
 * HostCpuFeatures on the real processor against the compiler's built-in detection. For each case
 * the decoder gets a cpuid lambda and a saved-state mask. Each case sets the highest leaf, the ECX
 * of leaf 1, the EBX and ECX of leaf 7 and the saved state, and names the three flags it expects.
 */
#include "libs/platform/CpuFeatures.h"

#include <gtest/gtest.h>

namespace kv {

namespace {

// Bits within the registers the table fills: leaf 1 ECX holds kAvx and kOsXsave, leaf 7 EBX holds
// kAvx2 and the pair in kAvx512FBw, and leaf 7 ECX holds kVbmi and kGfni.
constexpr uint32_t kAvx = 1u << 28;
constexpr uint32_t kOsXsave = 1u << 27;
constexpr uint32_t kAvx2 = 1u << 5;
constexpr uint32_t kAvx512FBw = (1u << 16) | (1u << 30);
constexpr uint32_t kVbmi = 1u << 1;
constexpr uint32_t kGfni = 1u << 8;
// kAllState adds 0xE0 to kAvxState's three low bits. So 0x3 in AvxStateNotSaved lacks the 0x4 bit,
// and kAvxState alone is too little for the avx512 flag.
constexpr uint64_t kAvxState = 0x7;
constexpr uint64_t kAllState = 0xE7;

struct Case {
    const char* name;
    uint32_t highestLeaf;
    uint32_t leaf1Ecx;
    uint32_t leaf7Ebx;
    uint32_t leaf7Ecx;
    uint64_t savedState;
    bool avx2, gfni, avx512;
};

// A feature counts only when the processor has it and the system saves the
// registers it needs; leaf 7 counts only when the processor has that leaf.
const Case kCases[] = {
    {"NoAvx", 0xD, kOsXsave, kAvx2, kGfni, kAvxState, false, false, false},
    {"AvxStateNotSaved", 0xD, kAvx | kOsXsave, kAvx2 | kAvx512FBw, kGfni | kVbmi, 0x3, false, false, false},
    {"NoLeaf7", 0x6, kAvx | kOsXsave, kAvx2, kGfni, kAvxState, false, false, false},
    {"Avx2Only", 0xD, kAvx | kOsXsave, kAvx2, 0, kAvxState, true, false, false},
    {"Avx2Gfni", 0xD, kAvx | kOsXsave, kAvx2, kGfni, kAvxState, true, true, false},
    {"GfniWithoutAvx2", 0xD, kAvx | kOsXsave, 0, kGfni, kAvxState, false, false, false},
    {"Avx512", 0xD, kAvx | kOsXsave, kAvx2 | kAvx512FBw, kGfni | kVbmi, kAllState, true, true, true},
    {"Avx512WithoutVbmi", 0xD, kAvx | kOsXsave, kAvx2 | kAvx512FBw, kGfni, kAllState, true, true, false},
    {"Avx512StateNotSaved", 0xD, kAvx | kOsXsave, kAvx2 | kAvx512FBw, kGfni | kVbmi, kAvxState, true, true, false},
};

class CpuFeaturesTest : public ::testing::TestWithParam<Case> {};

// The fourth argument names each instance after its case, so a failure reads like
// Cpus/CpuFeaturesTest.DecodesLeavesAndSavedState/Avx512WithoutVbmi.
INSTANTIATE_TEST_SUITE_P(Cpus, CpuFeaturesTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST_P(CpuFeaturesTest, DecodesLeavesAndSavedState) {
    const Case& c = GetParam();
    // Leaf 0 reports the highest leaf, leaf 1 its ECX, and leaf 7 answers only when the highest
    // leaf reaches 7. Any other leaf, and leaf 7 in NoLeaf7 whose highest leaf is 6, returns
    // CpuidRegisters untouched.
    const auto cpuid = [&c](uint32_t leaf) {
        CpuidRegisters r;
        if (leaf == 0)
            r.eax = c.highestLeaf;
        else if (leaf == 1)
            r.ecx = c.leaf1Ecx;
        else if (leaf == 7 && leaf <= c.highestLeaf) {
            r.ebx = c.leaf7Ebx;
            r.ecx = c.leaf7Ecx;
        }
        return r;
    };
    const CpuFeatures features = DecodeCpuFeatures(cpuid, c.savedState);
    EXPECT_EQ(features.avx2, c.avx2);
    EXPECT_EQ(features.gfni, c.gfni);
    EXPECT_EQ(features.avx512, c.avx512);
}

// The host's answer agrees with the compiler's own view of this processor.
TEST(CpuFeaturesHostTest, AgreesWithTheCompilersDetection) {
    __builtin_cpu_init();
    const CpuFeatures& host = HostCpuFeatures();
    EXPECT_EQ(host.avx2, __builtin_cpu_supports("avx2") != 0);
    // gfni is expected only together with avx2, the same rule the GfniWithoutAvx2 case checks.
    EXPECT_EQ(host.gfni, host.avx2 && __builtin_cpu_supports("gfni"));
    EXPECT_EQ(host.avx512, __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                               __builtin_cpu_supports("avx512vbmi"));
}

}  // namespace

}  // namespace kv
