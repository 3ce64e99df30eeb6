#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "libs/system/GpuVendor.h"

namespace kv {

// The adapter as Direct3D 9 identifies it; on Linux filled from the DRM device
// and the OpenGL renderer.
struct AdapterIdentifier {
    std::string driver;          // kernel driver name ("i915")
    std::string description;     // renderer name
    std::string deviceName;      // "card0"
    uint64_t driverVersion = 0;  // packed version; not known on Linux, 0
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
    uint32_t subSysId = 0;
    uint32_t revision = 0;
    std::array<uint8_t, 16> deviceIdentifier{};
    uint32_t whqlLevel = 0;
};

// The one description of the machine: processor, memory, operating system,
// machine id, graphics level, adapter, vendor, video memory and display driver.
// Filled once by the constructor and only read afterwards.
class SystemInfo {
public:
    static constexpr const char* kDefaultMachineId = "12345678-0000-0000-0000-123456789012";

    // Becomes the process-wide instance (deleting the previous one) and fills
    // the record. Every probe that fails leaves its fields at their defaults.
    SystemInfo();
    ~SystemInfo();
    SystemInfo(const SystemInfo&) = delete;
    SystemInfo& operator=(const SystemInfo&) = delete;

    // The newest instance, or null before the first one.
    static SystemInfo* Instance();

    std::string cpuBrand;
    std::string cpuVendor;
    uint32_t processorCount = 1;
    uint32_t processorCount2 = 1;
    uint32_t memoryMiB = 0;
    uint32_t cpuFeaturesEcx = 0;
    uint32_t cpuFeaturesEdx = 0;
    uint32_t cpuExtFeaturesEdx = 0;
    uint32_t cpuSignature = 0;
    std::string platformTag;
    uint32_t osVersionValid = 0;
    uint32_t osMajor = 0;  // the kernel's version on Linux
    uint32_t osMinor = 0;
    uint32_t osRelease = 0;  // Windows release number; 0 on Linux
    uint32_t osBuild = 0;
    uint8_t osVersionRead = 0;
    int64_t driverDate = 0;  // seconds since 1970-01-01 UTC; 0 when unknown
    std::string driverDescription;
    std::string driverVersion;
    uint32_t videoMemoryMiB = 0;
    std::string machineId = kDefaultMachineId;
    uint32_t direct3DLevel = 0;  // 0 no usable graphics, 1 basic (GL 2.0), 2 full (GL 3.3)
    // Why the level is 0, for a person: "no adapter" (with the OpenGL version
    // when one too old was found), or what went wrong with the graphics probe
    // ("probe timed out after 45 s"); empty while the level is above 0.
    std::string graphicsProblem;
    AdapterIdentifier adapter;
    GpuVendor gpuVendor = GpuVendor::Other;
    uint64_t lastKernelTime = 0;  // process CPU times in 100 ns units
    uint64_t lastUserTime = 0;
    uint64_t lastSampleTime = 0;  // FILETIME count of the last sample
    uint32_t cpuUsage = 0;        // percent of one processor, kernel and user
    uint32_t cpuUsageKernel = 0;

    // Takes a new process CPU-use sample when 0.2 s have passed since the last.
    void SampleCpuUsage();

private:
    void Gather();
    void ReadProcessor();
    void ReadOs();
    void ReadGraphics();
};

}  // namespace kv
