/*
 * Checks ParseGpuFixture and ProbeGpu. ParseGpuFixture reads key=value lines into a GpuFixture; on
 * failure it names the bad line and leaves the fixture as it was. ProbeGpu reads such a file when
 * kGpuFixtureVariable names one.
 */
#include "libs/platform/GpuFixture.h"
#include "libs/platform/GpuProbe.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kv {

TEST(GpuFixtureTest, ReadsEveryKey) {
    GpuFixture f;
    std::string error;
    // The first line is a comment ending in a carriage return and newline, and the second is
    // empty; both are skipped. device_id=2A42 without 0x still reads as hexadecimal, and
    // driver_date may be negative.
    ASSERT_TRUE(ParseGpuFixture("# an Intel laptop\r\n\ngl_version=3.0\nvendor_id=0x8086\ndevice_id=2A42\n"
                                "subsys_id=0x1\nrevision=0x7\ndriver=i915\ndescription=Mobile 4 <b>\n"
                                "driver_version=8.15.10.2869\ndriver_date=-5\nvideo_memory_mib=256\n",
                                f, error))
        << error;
    EXPECT_TRUE(f.hasGl);
    EXPECT_EQ(f.glMajor, 3u);
    EXPECT_EQ(f.glMinor, 0u);
    EXPECT_EQ(f.vendorId, 0x8086u);
    EXPECT_EQ(f.deviceId, 0x2A42u);
    EXPECT_EQ(f.subsysId, 1u);
    EXPECT_EQ(f.revision, 7u);
    EXPECT_EQ(f.driver, "i915");
    EXPECT_EQ(f.description, "Mobile 4 <b>");
    EXPECT_EQ(f.driverVersion, "8.15.10.2869");
    EXPECT_EQ(f.driverDate, -5);
    EXPECT_EQ(f.videoMemoryMiB, 256u);
}

TEST(GpuFixtureTest, EmptyFixtureIsAMachineWithoutGraphics) {
    GpuFixture f;
    std::string error;
    ASSERT_TRUE(ParseGpuFixture("", f, error));
    EXPECT_FALSE(f.hasGl);
    // gl_version=none also means no GL.
    ASSERT_TRUE(ParseGpuFixture("gl_version=none\n", f, error));
    EXPECT_FALSE(f.hasGl);
}

TEST(GpuFixtureTest, RefusesWhatItDoesNotUnderstand) {
    const char* bad[] = {
        "gl_version=4\n", "gl_version=4.x\n",    "vendor_id=intel\n",     "colour=red\n",
        "just a line\n",  "driver_date=12abc\n", "video_memory_mib=-1\n", "device_id=0x123456789\n",
    };
    // Each text fails on its first line: a version without a minor or with letters, a non-numeric
    // id, an unknown key, a line without =, trailing letters, a negative size, and an id too
    // large.
    for (const char* text : bad) {
        GpuFixture f;
        f.driver = "kept";
        std::string error;
        EXPECT_FALSE(ParseGpuFixture(text, f, error)) << text;
        EXPECT_NE(error.find("line 1"), std::string::npos) << error;
        EXPECT_EQ(f.driver, "kept");
    }
    GpuFixture f;
    std::string error;
    // Over-long input and an over-long description fail as well.
    EXPECT_FALSE(ParseGpuFixture(std::string(70000, '#'), f, error));
    EXPECT_FALSE(ParseGpuFixture("description=" + std::string(300, 'x'), f, error));
}

TEST(GpuFixtureTest, TheProbeReadsTheFixtureNamedByTheEnvironment) {
    TempDir dir;
    WriteWholeFile(dir / "gpu.txt", "gl_version=4.5\nvendor_id=0x1002\ndevice_id=0x73bf\n");
    setenv(kGpuFixtureVariable, (dir / "gpu.txt").c_str(), 1);
    GpuDescription gpu = ProbeGpu();
    WriteWholeFile(dir / "gpu.txt", "nonsense\n");
    GpuDescription broken = ProbeGpu();
    // The variable is unset before the checks, so later tests do not see it.
    unsetenv(kGpuFixtureVariable);
    EXPECT_TRUE(gpu.hasGl);
    EXPECT_EQ(gpu.glMajor, 4u);
    EXPECT_EQ(gpu.vendorId, 0x1002u);
    EXPECT_EQ(gpu.deviceId, 0x73BFu);
    // A fixture that does not parse gives no GL.
    EXPECT_FALSE(broken.hasGl);
}

}  // namespace kv
