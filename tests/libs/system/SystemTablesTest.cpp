/*
 * Tests the table and conversion helpers behind SystemInfo: Windows release numbers, GPU vendors
 * from PCI ids, driver dates from FILETIME ticks, trimming, hex device ids, graphics levels from
 * OpenGL versions, and processor descriptions from CPUID leaves. DescribeProcessor accepts any
 * callable that answers a leaf with four registers. That lets FakeCpu stand in for the hardware
 * and record which leaves were asked.
 */
#include "libs/system/SystemTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace kv {

TEST(SystemTablesTest, WindowsReleasesFollowTheTable) {
    struct Case {
        uint32_t major, minor, release;
    };
    // Any major.minor pair outside the table, such as 5.3, 6.4 or 11.0, maps to 0. Majors 4 and 10
    // map to one release whatever the minor, as 4.90 and 10.7 show.
    const Case cases[] = {
        {4, 0, 3}, {4, 90, 3}, {5, 0, 4}, {5, 1, 5},   {5, 2, 5},   {5, 3, 0},  {6, 0, 6},  {6, 1, 7},
        {6, 2, 9}, {6, 3, 10}, {6, 4, 0}, {10, 0, 11}, {10, 7, 11}, {3, 51, 0}, {11, 0, 0}, {0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowsRelease(c.major, c.minor), c.release) << c.major << "." << c.minor;
}

TEST(SystemTablesTest, VendorsFromPciIds) {
    // Several PCI ids can map to one vendor: 0x1002 and 0x1022 both give 0. Ids next to a known
    // one, such as 0x10DF, and the id 0 give -1.
    const std::map<uint32_t, int32_t> cases = {
        {0x1002, 0}, {0x1022, 0},  {0x8086, 1}, {0x8087, 1},  {0x163C, 1},
        {0x10DE, 2}, {0x1414, -1}, {0, -1},     {0x10DF, -1}, {0x15AD, -1},
    };
    for (const auto& [id, vendor] : cases)
        EXPECT_EQ(ToNumber(GpuVendorFromPciVendor(id)), vendor) << std::hex << id;
}

TEST(SystemTablesTest, DriverDatesFromFileTime) {
    // FILETIME counts 100-nanosecond ticks from 1601. Subtracting 116444736000000000 leaves
    // 15778368000000000, and dividing by 10^7 gives 1577836800 seconds.
    EXPECT_EQ(DriverDateFromFileTime(132223104000000000ULL), 1577836800);  // 2020-01-01
    EXPECT_EQ(DriverDateFromFileTime(116444736000000000ULL), 0);           // 1970-01-01
    // 9999999 ticks is just under one second, and the division truncates it to 0.
    EXPECT_EQ(DriverDateFromFileTime(116444736009999999ULL), 0);           // truncated
    EXPECT_EQ(DriverDateFromFileTime(0), -11644473600LL);                  // 1601: before 1970
    // Ticks before the 1970 offset give negative seconds rather than wrapping around.
    EXPECT_LT(DriverDateFromFileTime(116444735990000000ULL), 0);
}

TEST(SystemTablesTest, TrimsBlanksAndTabsOnly) {
    EXPECT_EQ(TrimBlanksAndTabs("   Intel(R) Core(TM) i7 "), "Intel(R) Core(TM) i7");
    // Only blanks and tabs at either end are removed. Newlines at the ends and spaces inside are
    // kept, as the last two cases show.
    EXPECT_EQ(TrimBlanksAndTabs("\t x \t"), "x");
    EXPECT_EQ(TrimBlanksAndTabs(" \t \t"), "");
    EXPECT_EQ(TrimBlanksAndTabs(""), "");
    EXPECT_EQ(TrimBlanksAndTabs("\nA\n"), "\nA\n");
    EXPECT_EQ(TrimBlanksAndTabs("a  b"), "a  b");
}

TEST(SystemTablesTest, DeviceIdsInLowerCaseHex) {
    // The result is lower-case hex with no prefix and no leading zeros, so 0x0042 gives 42.
    EXPECT_EQ(DeviceIdHex(0x2A42), "2a42");
    EXPECT_EQ(DeviceIdHex(0x0042), "42");
    EXPECT_EQ(DeviceIdHex(0), "0");
    EXPECT_EQ(DeviceIdHex(0xFFFFFFFFu), "ffffffff");
}

TEST(SystemTablesTest, GraphicsLevelsFromGl) {
    struct Case {
        bool gl;
        unsigned major, minor, level;
    };
    // Without GL the level is 0 whatever the version. With GL, below 2.0 gives 0, 2.0 to 3.2 gives
    // 1, and 3.3 upward gives 2.
    const Case cases[] = {
        {false, 4, 5, 0}, {true, 1, 5, 0}, {true, 2, 0, 1}, {true, 2, 1, 1}, {true, 3, 0, 1},
        {true, 3, 2, 1},  {true, 3, 3, 2}, {true, 4, 0, 2}, {true, 4, 6, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GraphicsLevelFromGl(c.gl, c.major, c.minor), c.level) << c.major << "." << c.minor;
}

namespace {

// A processor as a table of CPUID leaves; absent leaves answer zero.
struct FakeCpu {
    // Any leaf not listed answers with all-zero registers.
    std::map<uint32_t, CpuidRegisters> leaves;
    // Records every leaf asked, in order, so a test can check that nothing past the reported
    // highest extended leaf was queried.
    std::vector<uint32_t> asked;
    CpuidRegisters operator()(uint32_t leaf) {
        asked.push_back(leaf);
        auto it = leaves.find(leaf);
        return it == leaves.end() ? CpuidRegisters{} : it->second;
    }
};

CpuidRegisters Text16(const char* text) {
    uint32_t words[4] = {};
    // At most 16 bytes are copied and the rest of the four words stays zero, so shorter text ends
    // up padded with NULs.
    std::memcpy(words, text, std::min<size_t>(16, std::strlen(text)));
    return {words[0], words[1], words[2], words[3]};
}

FakeCpu MakeCpu(uint32_t highestExtended, const std::string& brand) {
    FakeCpu cpu;
    std::string padded = brand;
    // The brand fills three leaves of 16 bytes each, so it is padded to 48 bytes with NULs before
    // being cut into parts.
    padded.resize(48, '\0');
    CpuidRegisters v = Text16("GenuineIntel");  // EBX, EDX, ECX order below
    cpu.leaves[0] = {0x16, v.eax, v.ecx, v.ebx};
    cpu.leaves[1] = {0x000906EA, 0, 0x7FFAFBBF, 0xBFEBFBFF};
    // The first register reports the highest extended leaf, which decides whether 0x80000001 and
    // the brand leaves are read.
    cpu.leaves[0x80000000] = {highestExtended, 0, 0, 0};
    cpu.leaves[0x80000001] = {0, 0, 0x121, 0x2C100800};
    for (uint32_t i = 0; i < 3; ++i)
        cpu.leaves[0x80000002 + i] = Text16(padded.c_str() + 16 * i);
    return cpu;
}

}  // namespace

TEST(SystemTablesTest, ProcessorWithFullBrand) {
    // The leading blanks are expected to be trimmed from the brand.
    FakeCpu cpu = MakeCpu(0x80000008, "       Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz");
    ProcessorDescription d = DescribeProcessor(std::ref(cpu));
    EXPECT_EQ(d.vendor, "GenuineIntel");
    EXPECT_EQ(d.brand, "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz");
    EXPECT_EQ(d.signature, 0x000906EAu);
    EXPECT_EQ(d.featuresEcx, 0x7FFAFBBFu);
    EXPECT_EQ(d.featuresEdx, 0xBFEBFBFFu);
    EXPECT_EQ(d.extFeaturesEdx, 0x2C100800u);
}

TEST(SystemTablesTest, ProcessorWithFewExtendedLeaves) {
    // With 0x80000003 as the highest leaf, 0x80000004 is out of reach, so the brand stays empty.
    // The features of leaf 0x80000001 are still read.
    FakeCpu partial = MakeCpu(0x80000003, "Some brand");
    ProcessorDescription d = DescribeProcessor(std::ref(partial));
    EXPECT_EQ(d.brand, "");
    EXPECT_EQ(d.extFeaturesEdx, 0x2C100800u);
    for (uint32_t leaf : partial.asked)
        EXPECT_FALSE(leaf > 0x80000003u) << std::hex << leaf;

    // With no extended leaf above 0x80000000, the extended features stay 0.
    FakeCpu none = MakeCpu(0x80000000, "Some brand");
    d = DescribeProcessor(std::ref(none));
    EXPECT_EQ(d.brand, "");
    EXPECT_EQ(d.extFeaturesEdx, 0u);
}

TEST(SystemTablesTest, ProcessorBrandOfBlanksIsEmpty) {
    // A brand made only of blanks and tabs trims to empty.
    FakeCpu cpu = MakeCpu(0x80000004, " \t  \t ");
    EXPECT_EQ(DescribeProcessor(std::ref(cpu)).brand, "");
}

}  // namespace kv
