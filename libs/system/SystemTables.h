#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "libs/platform/Cpuid.h"
#include "libs/system/GpuVendor.h"

namespace kv {

// The fixed tables and conversions behind SystemInfo, as pure functions.

// Windows release number from the version RtlGetVersion reports: 4.x gives 3,
// 5.0 gives 4, 5.1 and 5.2 give 5, 6.0 gives 6, 6.1 gives 7, 6.2 gives 9, 6.3
// gives 10, 10.x gives 11, anything else 0.
uint32_t WindowsRelease(uint32_t major, uint32_t minor);

// The vendor of a PCI vendor id; the one place the ids are known.
GpuVendor GpuVendorFromPciVendor(uint32_t vendorId);

// A FILETIME count (100 ns units since 1601-01-01) as seconds since 1970-01-01
// UTC; dates before 1970 give negative numbers.
int64_t DriverDateFromFileTime(uint64_t fileTime);

// The text without leading and trailing blanks and tabs.
std::string TrimBlanksAndTabs(const std::string& text);

// A device id in lower-case hexadecimal without prefix or leading zeros ("%x").
std::string DeviceIdHex(uint32_t deviceId);

// The graphics level the decision works with, from the OpenGL the adapter
// offers: 2 for 3.3 or later, 1 for 2.0 up to 3.2, 0 for less or no context.
uint32_t GraphicsLevelFromGl(bool hasGl, unsigned major, unsigned minor);

// What CPUID tells of the processor.
struct ProcessorDescription {
    std::string vendor;           // leaf 0: EBX, EDX, ECX; trimmed
    std::string brand;            // leaves 0x80000002-4, up to the first zero; trimmed
    uint32_t signature = 0;       // leaf 1 EAX
    uint32_t featuresEcx = 0;     // leaf 1 ECX
    uint32_t featuresEdx = 0;     // leaf 1 EDX
    uint32_t extFeaturesEdx = 0;  // leaf 0x80000001 EDX, 0 when that leaf does not exist
};

// Reads the processor through a CPUID function (the real instruction, or a table
// in tests). The brand is kept only when leaf 0x80000004 exists.
ProcessorDescription DescribeProcessor(const std::function<CpuidRegisters(uint32_t)>& cpuid);

}  // namespace kv
