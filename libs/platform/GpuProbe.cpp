/*
 * Builds the GpuDescription that the launcher's graphics decision reads. When KV_GPU_FIXTURE names
 * a file, ProbeGpu takes the description from it. Otherwise it reads the DRM adapters, runs the
 * OpenGL probe in a child process and puts the primary adapter together with the probe's answer.
 * The fixture overload of DescribeGpu fills every field except deviceName and probeProblem. The
 * probe overload fills the PCI fields only when an adapter was given.
 */
#include "libs/platform/GpuProbe.h"

#include "libs/platform/DrmAdapters.h"
#include "libs/platform/EglProbe.h"
#include "libs/platform/GlProbeChild.h"
#include "libs/platform/GpuFixture.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace kv {

namespace {

// The launcher itself as the probe, unless a test names another program or limit.
GlProbeChild ProbeChild() {
    // An empty variable counts as unset, just like an absent one.
    const char* program = std::getenv(kGlProbeProgramVariable);
    const char* limitText = std::getenv(kGlProbeLimitVariable);
    std::chrono::milliseconds limit = GlProbeChild::kTimeLimit;
    if (limitText && *limitText) {
        char* end = nullptr;
        const long long ms = std::strtoll(limitText, &end, 10);
        // The limit is taken only when the whole text is digits and the number lies between 1 and
        // 3600000 ms; "45x", "0" or "-5" keep kTimeLimit.
        if (*end == '\0' && ms > 0 && ms <= 3600000)
            limit = std::chrono::milliseconds(ms);
    }
    // Whichever program runs, it gets kSwitch as its single argument.
    return GlProbeChild({program && *program ? program : GlProbeChild::kOwnProgram, GlProbeChild::kSwitch}, limit);
}

}  // namespace

GpuDescription DescribeGpu(const DrmAdapter* adapter, const GlProbeResult& gl) {
    GpuDescription gpu;
    gpu.hasGl = gl.contextMade;
    gpu.glMajor = gl.glMajor;
    gpu.glMinor = gl.glMinor;
    gpu.description = gl.renderer;
    gpu.driverVersion = GlDriverVersion(gl.version);
    if (adapter) {
        gpu.vendorId = adapter->vendorId;
        gpu.deviceId = adapter->deviceId;
        // The subsystem device id goes in the high half: device 0x1234 with vendor 0x10de gives
        // 0x123410de.
        gpu.subsysId = adapter->subsystemDeviceId << 16 | adapter->subsystemVendorId;
        gpu.revision = adapter->revision;
        gpu.deviceName = adapter->cardName;
        gpu.driver = adapter->driver;
        gpu.driverDate = adapter->driverDate;
        // Converts bytes to MiB by dropping the low 20 bits: 4294967296 bytes give 4096.
        gpu.videoMemoryMiB = static_cast<uint32_t>(adapter->videoMemoryBytes >> 20);
        // The version taken from the GL version text wins; the kernel module's version is used
        // only when that text gave none.
        if (gpu.driverVersion.empty())
            gpu.driverVersion = adapter->moduleVersion;
    }
    return gpu;
}

GpuDescription DescribeGpu(const GpuFixture& fixture) {
    GpuDescription gpu;
    gpu.hasGl = fixture.hasGl;
    gpu.glMajor = fixture.glMajor;
    gpu.glMinor = fixture.glMinor;
    gpu.vendorId = fixture.vendorId;
    gpu.deviceId = fixture.deviceId;
    gpu.subsysId = fixture.subsysId;
    gpu.revision = fixture.revision;
    gpu.driver = fixture.driver;
    gpu.description = fixture.description;
    gpu.driverVersion = fixture.driverVersion;
    gpu.driverDate = fixture.driverDate;
    gpu.videoMemoryMiB = fixture.videoMemoryMiB;
    return gpu;
}

GpuDescription ProbeGpu() {
    const char* fixturePath = std::getenv(kGpuFixtureVariable);
    if (fixturePath && *fixturePath) {
        GpuFixture fixture;
        std::string error;
        if (ReadGpuFixture(fixturePath, fixture, error))
            return DescribeGpu(fixture);
        std::fprintf(stderr, "%s\n", error.c_str());
        // A fixture that does not read gives an all-default description: no GL, zero ids and an
        // empty probeProblem.
        return {};
    }
    std::vector<DrmAdapter> adapters = ReadDrmAdapters();
    // The adapters are read and the child is run even when no adapter turns up; DescribeGpu
    // accepts a null adapter.
    const GlProbeRun probe = ProbeChild().Run();
    GpuDescription gpu = DescribeGpu(PickPrimaryAdapter(adapters), probe.result);
    // probeProblem is the only field the run adds beyond what DescribeGpu fills.
    gpu.probeProblem = probe.problem;
    return gpu;
}

}  // namespace kv
