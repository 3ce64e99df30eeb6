/*
 * Checks the OpenGL probing: ParseGlVersion and GlDriverVersion on version strings, ProbeOpenGl on
 * the real EGL library where it loads, and DescribeGpu merging a DRM adapter with a probe result.
 * The probe test installs a marker SIGSEGV handler first and expects the same handler afterwards,
 * so ProbeOpenGl must leave the disposition as it found it. A second probe in the same process
 * must give the same answer.
 */
#include "libs/platform/DrmAdapters.h"
#include "libs/platform/EglProbe.h"
#include "libs/platform/GpuProbe.h"

#include <gtest/gtest.h>

#include <csignal>
#include <dlfcn.h>

namespace kv {

namespace {

// An empty handler whose address identifies it when the SIGSEGV disposition is read back.
void MarkerHandler(int) {}

// RTLD_NOLOAD finds a copy that is already loaded; otherwise a normal load is tried. If both fail,
// the probe test is skipped instead of failed.
bool EglLoads() {
    void* library = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!library)
        library = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    return library != nullptr;
}

}  // namespace

TEST(EglProbeTest, ReadsVersionTexts) {
    unsigned major = 0, minor = 0;
    // Only text that starts with major.minor parses: a leading word, a lone number or empty text
    // fail.
    EXPECT_TRUE(ParseGlVersion("4.5 (Core Profile) Mesa 22.3.6", major, minor));
    EXPECT_EQ(major, 4u);
    EXPECT_EQ(minor, 5u);
    EXPECT_TRUE(ParseGlVersion("3.3.0 NVIDIA 535.104.05", major, minor));
    EXPECT_EQ(minor, 3u);
    EXPECT_FALSE(ParseGlVersion("OpenGL ES 3.2 Mesa", major, minor));
    EXPECT_FALSE(ParseGlVersion("4", major, minor));
    EXPECT_FALSE(ParseGlVersion("", major, minor));

    // The driver part is the text after the version and any closed parenthesised profile. It is
    // empty when nothing follows or the parenthesis never closes.
    EXPECT_EQ(GlDriverVersion("4.5 (Core Profile) Mesa 22.3.6"), "Mesa 22.3.6");
    EXPECT_EQ(GlDriverVersion("4.6.0 NVIDIA 535.104.05"), "NVIDIA 535.104.05");
    EXPECT_EQ(GlDriverVersion("2.1"), "");
    EXPECT_EQ(GlDriverVersion("3.1 (Compatibility Profile"), "");
}

TEST(EglProbeTest, ProbesOpenGlAndKeepsSignalHandlers) {
    if (!EglLoads())
        GTEST_SKIP() << "libEGL.so.1 cannot be loaded here";
    struct sigaction marker {
    }, before{}, after{};
    marker.sa_handler = MarkerHandler;
    sigemptyset(&marker.sa_mask);
    sigaction(SIGSEGV, &marker, &before);

    GlProbeResult gl = ProbeOpenGl();

    sigaction(SIGSEGV, nullptr, &after);
    // The earlier handler is restored right after reading, so later tests keep the disposition
    // they started with.
    sigaction(SIGSEGV, &before, nullptr);
    EXPECT_EQ(after.sa_handler, &MarkerHandler);
    EXPECT_TRUE(gl.libraryLoaded);
    // Where a renderer answers (llvmpipe at the least on a Mesa system), its
    // strings agree with the version it reported.
    if (gl.contextMade) {
        EXPECT_GE(gl.glMajor, 2u);
        EXPECT_FALSE(gl.renderer.empty());
        // With no adapter, DescribeGpu still takes the GL level and the driver version from the
        // probe, and the PCI ids stay 0.
        GpuDescription gpu = DescribeGpu(nullptr, gl);
        EXPECT_TRUE(gpu.hasGl);
        EXPECT_EQ(gpu.driverVersion, GlDriverVersion(gl.version));
        EXPECT_EQ(gpu.vendorId, 0u);
    }
    // A second probe in the same process answers the same.
    GlProbeResult again = ProbeOpenGl();
    EXPECT_EQ(again.contextMade, gl.contextMade);
    EXPECT_EQ(again.version, gl.version);
}

TEST(EglProbeTest, AdapterAndRendererCombine) {
    DrmAdapter adapter;
    adapter.vendorId = 0x10DE;
    adapter.deviceId = 0x1B80;
    adapter.subsystemVendorId = 0x1043;
    adapter.subsystemDeviceId = 0x8694;
    adapter.cardName = "card1";
    adapter.driver = "nvidia";
    adapter.moduleVersion = "535.104.05";
    adapter.driverDate = 1650000000;
    adapter.videoMemoryBytes = 8ULL << 30;
    GlProbeResult gl;
    gl.contextMade = true;
    gl.glMajor = 4;
    gl.glMinor = 6;
    gl.renderer = "NVIDIA GeForce GTX 1080/PCIe/SSE2";
    gl.version = "4.6.0 NVIDIA 535.104.05";
    // The subsystem id puts the subsystem device in the high 16 bits and the vendor in the low 16:
    // 0x8694 << 16 | 0x1043 = 0x86941043. 8 GiB of video memory becomes 8192 MiB.
    GpuDescription gpu = DescribeGpu(&adapter, gl);
    EXPECT_EQ(gpu.deviceId, 0x1B80u);
    EXPECT_EQ(gpu.subsysId, 0x86941043u);
    EXPECT_EQ(gpu.description, "NVIDIA GeForce GTX 1080/PCIe/SSE2");
    EXPECT_EQ(gpu.driverVersion, "NVIDIA 535.104.05");
    EXPECT_EQ(gpu.driverDate, 1650000000);
    EXPECT_EQ(gpu.videoMemoryMiB, 8192u);

    gl.version = "4.6";  // no driver part: the module's own version
    EXPECT_EQ(DescribeGpu(&adapter, gl).driverVersion, "535.104.05");
    gl = GlProbeResult{};  // no context: the adapter without a level
    EXPECT_FALSE(DescribeGpu(&adapter, gl).hasGl);
}

}  // namespace kv
