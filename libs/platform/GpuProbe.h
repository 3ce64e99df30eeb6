#pragma once
#include <cstdint>
#include <string>

namespace kv {

struct DrmAdapter;
struct GlProbeResult;
struct GpuFixture;

// The graphics adapter and its driver as the launcher's graphics decision sees
// them, in place of what Direct3D 9/10, DXGI and the display-class registry key
// tell on Windows.
struct GpuDescription {
    bool hasGl = false;  // an OpenGL context could be made (llvmpipe counts)
    unsigned glMajor = 0;
    unsigned glMinor = 0;
    uint32_t vendorId = 0;  // PCI ids; 0 when no PCI adapter was found
    uint32_t deviceId = 0;
    uint32_t subsysId = 0;  // subsystem device id << 16 | subsystem vendor id
    uint32_t revision = 0;
    std::string deviceName;     // "card0"
    std::string driver;         // kernel driver name
    std::string description;    // the renderer's name (GL_RENDERER)
    std::string driverVersion;  // "Mesa 22.3.6", or the driver module's version
    int64_t driverDate = 0;     // seconds since 1970; 0 when unknown
    uint32_t videoMemoryMiB = 0;
    // Why the OpenGL probe's child gave no answer ("probe timed out after
    // 45 s", GlProbeChild); empty when it answered, or a fixture was read.
    std::string probeProblem;
};

// Test seams, read by ProbeGpu: the program run as the OpenGL probe in place
// of the launcher itself (started with GlProbeChild::kSwitch as its one
// argument), and the probe's time limit in milliseconds.
inline constexpr const char* kGlProbeProgramVariable = "KV_TEST_GL_PROBE";
inline constexpr const char* kGlProbeLimitVariable = "KV_TEST_GL_PROBE_LIMIT_MS";

// Describes this machine: from the file named by KV_GPU_FIXTURE when that is
// set (an unreadable fixture is reported on standard error and describes a
// machine without graphics), else from /sys/class/drm and an EGL probe run in
// a child process (GlProbeChild).
GpuDescription ProbeGpu();

// Puts a DRM adapter (may be null) and the OpenGL probe together.
GpuDescription DescribeGpu(const DrmAdapter* adapter, const GlProbeResult& gl);

// The description a fixture gives.
GpuDescription DescribeGpu(const GpuFixture& fixture);

}  // namespace kv
