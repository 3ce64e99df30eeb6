/*
 * Pure conversions with no state, from raw machine facts (OS version numbers, PCI vendor ids,
 * FILETIME counts, OpenGL versions, CPUID registers) to the values SystemInfo records.
 * DescribeProcessor reaches the processor only through the CPUID function it is given, so a table
 * can stand in for the instruction.
 */
#include "libs/system/SystemTables.h"

#include <cstring>

namespace kv {

uint32_t WindowsRelease(uint32_t major, uint32_t minor) {
    switch (major) {
    case 4: return 3;
    case 5: return minor == 0 ? 4 : (minor == 1 || minor == 2) ? 5 : 0;
    case 6:
        switch (minor) {
        case 0: return 6;
        case 1: return 7;
        case 2: return 9;
        case 3: return 10;
        default: return 0;
        }
    case 10: return 11;
    default: return 0;
    }
}

GpuVendor GpuVendorFromPciVendor(uint32_t vendorId) {
    switch (vendorId) {
    case 0x1002:
    case 0x1022: return GpuVendor::Amd;
    case 0x8086:
    case 0x8087:
    case 0x163C: return GpuVendor::Intel;
    case 0x10DE: return GpuVendor::Nvidia;
    // Any id not in these cases gives Other, whose vendor number is -1.
    default: return GpuVendor::Other;
    }
}

int64_t DriverDateFromFileTime(uint64_t fileTime) {
    // Whole seconds are taken before the offset is subtracted, so the sub-second part is dropped;
    // 11644473600 is kFileTimeUnixEpoch in seconds, so that FILETIME count gives 0.
    return static_cast<int64_t>(fileTime / 10000000u) - 11644473600LL;
}

std::string TrimBlanksAndTabs(const std::string& text) {
    size_t start = text.find_first_not_of(" \t");
    // Empty or all-blank text has no character to keep and gives ""; "  Intel\t" keeps indexes 2
    // to 6, "Intel".
    if (start == std::string::npos)
        return {};
    size_t end = text.find_last_not_of(" \t");
    return text.substr(start, end - start + 1);
}

std::string DeviceIdHex(uint32_t deviceId) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    // A do-while, so 0 still yields one digit, "0"; 0x1C8 builds "8", then "c8", then "1c8".
    do {
        text.insert(text.begin(), digits[deviceId & 0xF]);
        deviceId >>= 4;
    } while (deviceId);
    return text;
}

uint32_t GraphicsLevelFromGl(bool hasGl, unsigned major, unsigned minor) {
    if (!hasGl || major < 2)
        return 0;
    if (major > 3 || (major == 3 && minor >= 3))
        return 2;
    return 1;
}

namespace {

void AppendRegister(std::string& text, uint32_t value) {
    char bytes[4];
    // The register's bytes go in memory order, which on x86 is lowest byte first, the order in
    // which CPUID lays out its vendor and brand characters.
    std::memcpy(bytes, &value, 4);
    text.append(bytes, 4);
}

}  // namespace

ProcessorDescription DescribeProcessor(const std::function<CpuidRegisters(uint32_t)>& cpuid) {
    ProcessorDescription cpu;
    CpuidRegisters leaf0 = cpuid(0);
    std::string vendor;
    for (uint32_t reg : {leaf0.ebx, leaf0.edx, leaf0.ecx})
        AppendRegister(vendor, reg);
    // The 12 vendor bytes are cut at the first NUL before trimming.
    cpu.vendor = TrimBlanksAndTabs(vendor.substr(0, vendor.find('\0')));
    CpuidRegisters leaf1 = cpuid(1);
    cpu.signature = leaf1.eax;
    cpu.featuresEcx = leaf1.ecx;
    cpu.featuresEdx = leaf1.edx;
    uint32_t highest = cpuid(0x80000000u).eax;
    std::string brand;
    // Only the leaves that exist are asked; the brand needs all three of its leaves.
    for (uint32_t leaf = 0x80000001u; leaf <= highest && leaf <= 0x80000004u; ++leaf) {
        CpuidRegisters r = cpuid(leaf);
        if (leaf == 0x80000001u) {
            cpu.extFeaturesEdx = r.edx;
            continue;
        }
        for (uint32_t reg : {r.eax, r.ebx, r.ecx, r.edx})
            AppendRegister(brand, reg);
    }
    // With highest at 0x80000003 the loop still reads 0x80000002 and 0x80000003, but that partial
    // brand is dropped here and brand stays empty.
    if (highest >= 0x80000004u)
        cpu.brand = TrimBlanksAndTabs(brand.substr(0, brand.find('\0')));
    return cpu;
}

}  // namespace kv
