/*
 * Tests SystemInfo, which builds a machine record when constructed and publishes it through
 * SystemInfo::Instance. Graphics details come from a text fixture of key=value lines whose path is
 * read from KV_GPU_FIXTURE. Processor, memory, OS and machine-id fields come from the running
 * system. Each test sets the variable before constructing and clears it afterwards. The last test
 * uses a pipe to hold the constructor in the middle of its probe, to check that the record is
 * published only once it is filled.
 */
#include "libs/system/SystemInfo.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kv {

namespace {

// Points the GPU probe at a fixture for the life of the object.
class FixtureMachine {
public:
    // The fixture file is written before the variable is set, so the variable never names a file
    // that does not exist yet.
    explicit FixtureMachine(const std::string& text) {
        WriteWholeFile(dir / "gpu.txt", text);
        setenv("KV_GPU_FIXTURE", (dir / "gpu.txt").c_str(), 1);
    }
    // Unsetting the variable keeps this fixture's path from reaching later tests.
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
    // Constructing is enough to publish: the object on the stack becomes the instance itself.
    EXPECT_EQ(SystemInfo::Instance(), &info);
    // gl_version 4.6 gives level 2, since GraphicsLevelFromGl gives 2 from 3.3 upward and 1 from
    // 2.0 up to 3.2.
    EXPECT_EQ(info.direct3DLevel, 2u);
    EXPECT_EQ(info.gpuVendor, GpuVendor::Nvidia);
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
    // gl_version=none means there are no graphics, so the vendor, device and driver version in
    // this fixture are expected to be ignored.
    FixtureMachine machine("gl_version=none\nvendor_id=8086\ndevice_id=2a42\ndriver_version=1\n");
    SystemInfo info;
    EXPECT_EQ(info.direct3DLevel, 0u);
    EXPECT_EQ(info.gpuVendor, GpuVendor::Other);
    EXPECT_EQ(info.adapter.deviceId, 0u);
    EXPECT_EQ(info.driverVersion, "");
}

TEST(SystemInfoTest, OldOpenGlGivesTheBasicLevel) {
    FixtureMachine machine("gl_version=2.1\nvendor_id=8086\ndevice_id=2a42\n");
    SystemInfo info;
    // 2.1 is at least 2.0 but below 3.3, so the level is 1. Vendor 8086 without a 0x prefix is
    // still read as hex and maps to Intel.
    EXPECT_EQ(info.direct3DLevel, 1u);
    EXPECT_EQ(info.gpuVendor, GpuVendor::Intel);
}

TEST(SystemInfoTest, AnUnreadableFixtureDescribesNoGraphics) {
    // A path that cannot be opened is treated like a fixture that reports no graphics.
    setenv("KV_GPU_FIXTURE", "/nonexistent/gpu.txt", 1);
    SystemInfo info;
    unsetenv("KV_GPU_FIXTURE");
    EXPECT_EQ(info.direct3DLevel, 0u);
}

TEST(SystemInfoTest, ASecondInstanceReplacesTheFirst) {
    FixtureMachine machine("gl_version=3.3\n");
    // first is never deleted here, because constructing the second object already deleted it.
    SystemInfo* first = new SystemInfo;
    SystemInfo* second = new SystemInfo;  // deletes the first
    EXPECT_EQ(SystemInfo::Instance(), second);
    delete second;
    // Deleting the published instance sets Instance back to null.
    EXPECT_EQ(SystemInfo::Instance(), nullptr);
    (void)first;
}

// Another thread may read the record as soon as it is published: it must be
// whole by then. The fixture is a pipe, so the constructor is held inside its
// graphics probe until the test writes the machine's description.
TEST(SystemInfoTest, RecordIsPublishedOnlyOnceFilled) {
    // Removes any instance left over from earlier tests, so the null check below can only mean the
    // new object is not published yet. Deleting null does nothing.
    delete SystemInfo::Instance();
    TempDir dir;
    const std::string fifo = dir / "gpu.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    setenv("KV_GPU_FIXTURE", fifo.c_str(), 1);
    SystemInfo* made = nullptr;
    // made is written by the thread and read only after join, and join orders the two accesses.
    std::thread maker([&] { made = new SystemInfo; });
    const int writer = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);  // returns once the probe has opened it
    ASSERT_GE(writer, 0);
    // At this point the maker is blocked reading the empty pipe, so its record cannot be complete
    // yet.
    EXPECT_EQ(SystemInfo::Instance(), nullptr) << "published while the graphics were still being read";
    const std::string text = "gl_version=4.6\nvendor_id=0x10de\ndevice_id=0x1b80\n";
    ASSERT_EQ(write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // Closing the write end gives the probe end of file, so it can finish parsing.
    close(writer);
    maker.join();
    unsetenv("KV_GPU_FIXTURE");
    EXPECT_EQ(SystemInfo::Instance(), made);
    EXPECT_EQ(made->adapter.deviceId, 0x1B80u);
    delete made;
}

}  // namespace kv
