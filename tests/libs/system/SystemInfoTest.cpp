#include "libs/system/SystemInfo.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kv {

namespace {

// Points the GPU probe at a fixture for the life of the object.
class FixtureMachine {
public:
    explicit FixtureMachine(const std::string& text) {
        WriteWholeFile(dir / "gpu.txt", text);
        setenv("KV_GPU_FIXTURE", (dir / "gpu.txt").c_str(), 1);
    }
    ~FixtureMachine() { unsetenv("KV_GPU_FIXTURE"); }

private:
    TempDir dir;
};

}  // namespace

TEST(SystemInfoTest, FillsTheRecordFromTheFixtureAndTheSystem) {
    FixtureMachine machine("gl_version=4.6\nvendor_id=0x10de\ndevice_id=0x1b80\ndriver=nvidia\n"
                           "description=NVIDIA GeForce GTX 1080\ndriver_version=535.104.05\n"
                           "driver_date=1577836800\nvideo_memory_mib=8192\n");
    SystemInfo info;
    EXPECT_EQ(SystemInfo::Instance(), &info);
    EXPECT_EQ(info.direct3DLevel, 2u);
    EXPECT_EQ(info.gpuVendor, 2);
    EXPECT_EQ(info.adapter.vendorId, 0x10DEu);
    EXPECT_EQ(info.adapter.deviceId, 0x1B80u);
    EXPECT_EQ(info.adapter.driver, "nvidia");
    EXPECT_EQ(info.driverDescription, "NVIDIA GeForce GTX 1080");
    EXPECT_EQ(info.driverVersion, "535.104.05");
    EXPECT_EQ(info.driverDate, 1577836800);
    EXPECT_EQ(info.videoMemoryMiB, 8192u);
    EXPECT_EQ(info.platformTag, "ZEL-Linux-64");
    EXPECT_GE(info.processorCount, 1u);
    EXPECT_EQ(info.processorCount, info.processorCount2);
    EXPECT_GT(info.memoryMiB, 0u);
    EXPECT_EQ(info.osVersionValid, 1u);
    EXPECT_GE(info.osMajor, 3u);
    EXPECT_EQ(info.machineId.size(), 36u);
#if defined(__x86_64__)
    EXPECT_FALSE(info.cpuVendor.empty());
#endif
}

TEST(SystemInfoTest, NoGraphicsLeavesTheAdapterEmpty) {
    FixtureMachine machine("gl_version=none\nvendor_id=8086\ndevice_id=2a42\ndriver_version=1\n");
    SystemInfo info;
    EXPECT_EQ(info.direct3DLevel, 0u);
    EXPECT_EQ(info.gpuVendor, -1);
    EXPECT_EQ(info.adapter.deviceId, 0u);
    EXPECT_EQ(info.driverVersion, "");
}

TEST(SystemInfoTest, OldOpenGlGivesTheBasicLevel) {
    FixtureMachine machine("gl_version=2.1\nvendor_id=8086\ndevice_id=2a42\n");
    SystemInfo info;
    EXPECT_EQ(info.direct3DLevel, 1u);
    EXPECT_EQ(info.gpuVendor, 1);
}

TEST(SystemInfoTest, AnUnreadableFixtureDescribesNoGraphics) {
    setenv("KV_GPU_FIXTURE", "/nonexistent/gpu.txt", 1);
    SystemInfo info;
    unsetenv("KV_GPU_FIXTURE");
    EXPECT_EQ(info.direct3DLevel, 0u);
}

TEST(SystemInfoTest, ASecondInstanceReplacesTheFirst) {
    FixtureMachine machine("gl_version=3.3\n");
    SystemInfo* first = new SystemInfo;
    SystemInfo* second = new SystemInfo;  // deletes the first
    EXPECT_EQ(SystemInfo::Instance(), second);
    delete second;
    EXPECT_EQ(SystemInfo::Instance(), nullptr);
    (void)first;
}

}  // namespace kv
