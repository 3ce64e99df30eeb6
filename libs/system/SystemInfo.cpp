#include "libs/system/SystemInfo.h"

#include "libs/platform/GpuProbe.h"
#include "libs/platform/HostResources.h"
#include "libs/platform/MachineId.h"
#include "libs/platform/OsVersion.h"
#include "libs/platform/ProcessCpuTime.h"
#include "libs/system/SystemTables.h"

#include <atomic>
#include <chrono>

namespace kv {

namespace {

std::atomic<SystemInfo*> instance{nullptr};

// Deletes the instance at process exit.
struct InstanceReaper {
    ~InstanceReaper() { delete instance.load(); }
} reaper;

// 100 ns units between 1601-01-01 and 1970-01-01.
constexpr uint64_t kFileTimeUnixEpoch = 116444736000000000ULL;

uint64_t NowAsFileTime() {
    using HundredNanoseconds = std::chrono::duration<uint64_t, std::ratio<1, 10000000>>;
    const auto sinceUnixEpoch = std::chrono::system_clock::now().time_since_epoch();
    return kFileTimeUnixEpoch + std::chrono::duration_cast<HundredNanoseconds>(sinceUnixEpoch).count();
}

// Why a machine has no usable graphics level.
std::string NoGraphicsReason(const GpuDescription& gpu) {
    if (!gpu.probeProblem.empty())
        return gpu.probeProblem;
    if (!gpu.hasGl)
        return "no adapter";
    return "no adapter (OpenGL " + std::to_string(gpu.glMajor) + "." + std::to_string(gpu.glMinor) + ")";
}

}  // namespace

SystemInfo::SystemInfo() {
    // Filled before it is published: another thread may read it at once.
    Gather();
    delete instance.exchange(this);
}

SystemInfo::~SystemInfo() {
    // Clears the pointer only while it still names this object, so nothing is
    // left pointing at a deleted record.
    SystemInfo* self = this;
    instance.compare_exchange_strong(self, nullptr);
}

SystemInfo* SystemInfo::Instance() {
    return instance.load();
}

void SystemInfo::Gather() {
    ReadProcessor();
    processorCount = processorCount2 = OnlineProcessorCount();
    platformTag = "ZEL-Linux-64";
    memoryMiB = static_cast<uint32_t>(TotalPhysicalMemory() >> 20);
    ReadOs();
    ReadMachineId(kMachineIdPath, machineId);
    ReadGraphics();
    SampleCpuUsage();
}

void SystemInfo::ReadProcessor() {
    ProcessorDescription cpu = DescribeProcessor(CpuidLeaf);
    cpuVendor = cpu.vendor;
    cpuBrand = cpu.brand;
    cpuSignature = cpu.signature;
    cpuFeaturesEcx = cpu.featuresEcx;
    cpuFeaturesEdx = cpu.featuresEdx;
    cpuExtFeaturesEdx = cpu.extFeaturesEdx;
}

void SystemInfo::ReadOs() {
    OsVersion version;
    if (!ReadOsVersion(version))
        return;
    osVersionValid = 1;
    osMajor = version.major;
    osMinor = version.minor;
    osBuild = version.build;
    osVersionRead = 1;
    // The Windows release table does not apply to a Linux kernel's numbers.
    osRelease = 0;
}

void SystemInfo::ReadGraphics() {
    GpuDescription gpu = ProbeGpu();
    direct3DLevel = GraphicsLevelFromGl(gpu.hasGl, gpu.glMajor, gpu.glMinor);
    if (direct3DLevel == 0) {
        // Like a failed Direct3D 9: no adapter, no vendor.
        graphicsProblem = NoGraphicsReason(gpu);
        return;
    }
    adapter.driver = gpu.driver;
    adapter.description = gpu.description;
    adapter.deviceName = gpu.deviceName;
    adapter.vendorId = gpu.vendorId;
    adapter.deviceId = gpu.deviceId;
    adapter.subSysId = gpu.subsysId;
    adapter.revision = gpu.revision;
    gpuVendor = GpuVendorFromPciVendor(gpu.vendorId);
    videoMemoryMiB = gpu.videoMemoryMiB;
    driverDate = gpu.driverDate;
    driverDescription = gpu.description;
    driverVersion = gpu.driverVersion;
}

void SystemInfo::SampleCpuUsage() {
    uint64_t now = NowAsFileTime();
    if (now <= lastSampleTime + 2000000u)
        return;
    ProcessCpuTime time;
    if (!ReadProcessCpuTime(time))
        return;
    uint64_t kernel = time.kernel;
    uint64_t user = time.user;
    uint64_t elapsed = now - lastSampleTime;
    cpuUsageKernel = static_cast<uint32_t>((kernel - lastKernelTime) * 100u / elapsed);
    cpuUsage = cpuUsageKernel + static_cast<uint32_t>((user - lastUserTime) * 100u / elapsed);
    lastSampleTime = now;
    lastKernelTime = kernel;
    lastUserTime = user;
}

}  // namespace kv
