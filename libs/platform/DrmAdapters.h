#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

// The display adapters the kernel's DRM subsystem lists under /sys/class/drm, in
// place of the adapter Direct3D 9 and the display-class registry key describe.

struct DrmAdapter {
    std::string cardName;   // "card0"
    uint32_t vendorId = 0;  // PCI vendor, 0x8086 for Intel
    uint32_t deviceId = 0;  // PCI device
    uint32_t subsystemVendorId = 0;
    uint32_t subsystemDeviceId = 0;
    uint32_t revision = 0;
    bool bootVga = false;           // the adapter the firmware showed the boot screen on
    std::string driver;             // kernel driver bound to the device ("i915", "amdgpu")
    std::string moduleVersion;      // the driver module's own version, empty for in-tree drivers
    int64_t driverDate = 0;         // last change of the driver's module file, seconds since 1970; 0 unknown
    uint64_t videoMemoryBytes = 0;  // dedicated video memory where the driver tells (amdgpu); 0 unknown
};

// Where the reader looks; tests point it at a fake tree.
struct DrmPaths {
    std::string drmRoot = "/sys/class/drm";
    std::string moduleRoot = "/sys/module";
    std::string modulesDir;  // "/lib/modules/<kernel release>"; empty: found from uname
};

// Every "cardN" entry with a readable PCI vendor and device, ordered by N.
std::vector<DrmAdapter> ReadDrmAdapters(const DrmPaths& paths = {});

// The adapter the launcher describes: the first one marked boot_vga, else the
// first one; null when there is none.
const DrmAdapter* PickPrimaryAdapter(const std::vector<DrmAdapter>& adapters);

// Reads a sysfs number such as "0x8086\n" (hexadecimal, prefix optional).
bool ParseSysfsHex(const std::string& text, uint32_t& value);

// Last-change time of a kernel module's file, found through modules.dep of
// modulesDir; 0 when it is not listed or cannot be examined. Dashes and
// underscores in module names count as the same.
int64_t DriverModuleTime(const std::string& modulesDir, const std::string& driver);

}  // namespace kv
