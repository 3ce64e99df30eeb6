/*
 * Drives GraphicsCheck against a machine described by a text fixture that KV_GPU_FIXTURE points
 * at. Preferences live in a temporary folder, and a recorder collects fatal errors. CheckGpu
 * classifies the adapter and keeps its answer. GetGraphicsMode also reconciles the recorded device
 * and driver with the player's forced choice. DriverAgeWarning builds warning runs from the driver
 * date and the config's messages. The shared SystemInfo instance is deleted whenever a fixture is
 * written and again at teardown.
 */
#include "launcher/graphics/GraphicsCheck.h"
#include "launcher/graphics/GraphicsDecision.h"
#include "launcher/config/ConfigDocument.h"
#include "launcher/settings/BuiltinText.h"
#include "launcher/settings/PreferencesStore.h"
#include "libs/system/SystemInfo.h"

#include "support/TempDir.h"
#include "support/fakes/RecordingFatalErrors.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace kv {

namespace {

// Each test describes its machine through a fixture and starts without a record.
class GraphicsCheckTest : public ::testing::Test {
protected:
    void Machine(const std::string& fixture) {
        WriteWholeFile(dir / "gpu.txt", fixture);
        setenv("KV_GPU_FIXTURE", (dir / "gpu.txt").c_str(), 1);
        // Deleted after the variable is set, so an instance from an earlier test is not the one
        // that describes this machine.
        delete SystemInfo::Instance();
    }
    // Clears both the variable and the instance so later tests do not inherit this machine.
    void TearDown() override {
        unsetenv("KV_GPU_FIXTURE");
        delete SystemInfo::Instance();
    }
    // The preferences file's identity: every save renames a new file into place.
    ino_t PreferencesFile() const {
        // An inode number that is unchanged between two reads means no save happened in between; 0
        // means the file is missing.
        struct stat status {};
        return ::stat((dir / "preferences.cfg").c_str(), &status) == 0 ? status.st_ino : 0;
    }
    TempDir dir;
    PreferencesStore preferences{dir / "preferences.cfg"};
    ConfigDocument config;
    RecordingFatalErrors fatal;
    // Declared last, so it is constructed after the stores it is given.
    GraphicsCheck check{preferences, config.View(), fatal};
};

}  // namespace

TEST_F(GraphicsCheckTest, RecommendsAndCaches) {
    Machine("gl_version=4.5\nvendor_id=0x8086\ndevice_id=0x2a42\ndriver_version=Mesa 22.3.6\n");
    // The second call must give the same answer and must reuse the same SystemInfo instead of
    // building another.
    EXPECT_EQ(check.CheckGpu(), GraphicsMode::Compatibility);
    SystemInfo* machine = SystemInfo::Instance();
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(check.CheckGpu(), GraphicsMode::Compatibility);
    EXPECT_EQ(SystemInfo::Instance(), machine);  // made once
    EXPECT_EQ(&GraphicsCheck::SharedSystemInfo(), machine);
    EXPECT_EQ(fatal.Count(), 0u);
}

TEST_F(GraphicsCheckTest, SoftwareRenderingIsUsable) {
    Machine("gl_version=4.5\ndescription=llvmpipe (LLVM 15.0.6, 256 bits)\ndriver_version=Mesa 22.3.6\n");
    EXPECT_EQ(check.CheckGpu(), GraphicsMode::Normal);
}

TEST_F(GraphicsCheckTest, NoUsableAdapterIsFatalOnce) {
    // The fixture reports no OpenGL version at all.
    Machine("gl_version=none\nvendor_id=0x10de\n");
    testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    std::vector<GraphicsMode> results(8);
    // Eight threads race the first check. Exactly one fatal error must come out of them, and later
    // calls through either entry point add none.
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = check.CheckGpu(); });
    for (std::thread& t : threads)
        t.join();
    for (GraphicsMode r : results)
        EXPECT_EQ(r, GraphicsMode::Unusable);
    EXPECT_EQ(fatal.Count(), 1u);
    EXPECT_EQ(check.CheckGpu(), GraphicsMode::Unusable);
    EXPECT_EQ(check.GetGraphicsMode(), GraphicsMode::Unusable);
    EXPECT_EQ(fatal.Count(), 1u);
    // The reason is also printed to standard error, once.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kelvane-launcher: no compatible graphics card: no adapter\n");
    const PendingError raised = fatal.Errors().back();
    EXPECT_EQ(raised.fatalCode, FatalCode::NoGraphicsAdapter);
    EXPECT_EQ(raised.subCode, 0);
    EXPECT_EQ(raised.messageKey, preferences.Text(BuiltinTextId::NoGraphicsCard));
}

// An adapter whose OpenGL is too old for either build is no usable adapter either.
TEST_F(GraphicsCheckTest, TooOldOpenGlIsNamedWithTheFatalError) {
    // The OpenGL version read from the fixture is added in parentheses to the reason printed on
    // standard error.
    Machine("gl_version=1.4\nvendor_id=0x8086\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(check.CheckGpu(), GraphicsMode::Unusable);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kelvane-launcher: no compatible graphics card: no adapter (OpenGL 1.4)\n");
    EXPECT_EQ(fatal.Count(), 1u);
}

// A machine that lost its usable adapter still has its pair recorded, and a
// choice forced for the old adapter is dropped; the fatal error stays pending.
TEST_F(GraphicsCheckTest, NoUsableAdapterStillRecordsThePairAndDropsAForcedMode) {
    Machine("gl_version=none\nvendor_id=0x10de\n");
    preferences.Set("compatibility", "true");
    preferences.Set("graphics_device", "166");
    preferences.Set("graphics_version", "Mesa 22.3.6");
    // Even though Unusable is returned, the forced choice is reset to default. The pair becomes
    // device 0 and an empty version, matching a fixture with no device_id and no driver_version.
    EXPECT_EQ(check.GetGraphicsMode(), GraphicsMode::Unusable);
    EXPECT_EQ(preferences.Get("compatibility"), "default");
    EXPECT_EQ(preferences.Get("graphics_device"), "0");
    EXPECT_EQ(preferences.Get("graphics_version"), "");
    EXPECT_EQ(fatal.Count(), 1u);
}

TEST_F(GraphicsCheckTest, ForcedModeKeptWhileTheDriverStays) {
    Machine("gl_version=4.5\nvendor_id=0x8086\ndevice_id=0x0166\ndriver_version=Mesa 22.3.6\n");
    // Device id 0x0166 is recorded as 166: its hex digits without the prefix or leading zeros.
    ASSERT_EQ(check.CheckGpu(), GraphicsMode::Normal);

    // First launch: the pair is recorded.
    EXPECT_EQ(check.GetGraphicsMode(), GraphicsMode::Normal);
    EXPECT_EQ(preferences.Get("graphics_device"), "166");
    EXPECT_EQ(preferences.Get("graphics_version"), "Mesa 22.3.6");
    // The first launch records the pair but writes no compatibility choice.
    EXPECT_FALSE(preferences.Get("compatibility"));

    // The player forces compatibility: kept while nothing changes, nothing written.
    preferences.Set("compatibility", "true");
    const ino_t before = PreferencesFile();
    // The file must exist because the first launch saved the pair; otherwise the comparison below
    // would prove nothing.
    ASSERT_NE(before, 0u);
    EXPECT_EQ(check.GetGraphicsMode(), GraphicsMode::Compatibility);
    EXPECT_EQ(PreferencesFile(), before);

    // A driver update drops the forced choice.
    preferences.Set("graphics_version", "Mesa 22.2.0");
    // The recorded version no longer matches the driver's. The forced choice is reset to default,
    // the current version is recorded again, and the recommended Normal mode applies.
    EXPECT_EQ(check.GetGraphicsMode(), GraphicsMode::Normal);
    EXPECT_EQ(preferences.Get("compatibility"), "default");
    EXPECT_EQ(preferences.Get("graphics_version"), "Mesa 22.3.6");
}

TEST_F(GraphicsCheckTest, DriverAgeWarningDescribesTheMachineFirst) {
    Machine("gl_version=4.6\nvendor_id=0x10de\ndevice_id=0x1b80\ndriver_date=1600000000\n");
    config.Parse("msg=zel_driver_warning_small=Old driver: %d days.\nzel_gpu_drivers_url=https://d.example/%d\n");
    std::vector<DriverWarningRun> runs = check.DriverAgeWarning(1600000000 + 400 * 86400);
    // The warning builds the machine description on its own, before any CheckGpu has run.
    EXPECT_NE(SystemInfo::Instance(), nullptr);
    EXPECT_EQ(check.CheckGpu(), GraphicsMode::Normal);
    ASSERT_EQ(runs.size(), 2u);
    // The message's %d becomes the age, 400, and a space is appended to separate it from the link
    // run.
    EXPECT_EQ(runs[0].text, "Old driver: 400 days. ");
    EXPECT_EQ(runs[1].link, "https://d.example/2");  // NVIDIA
    EXPECT_TRUE(check.DriverAgeWarning(1600000000 + 364 * 86400).empty());
}

TEST_F(GraphicsCheckTest, NoDriverDateNoWarning) {
    Machine("gl_version=4.5\ndescription=llvmpipe\n");
    // Without a driver_date there is no age to measure, whatever the current time.
    EXPECT_TRUE(check.DriverAgeWarning(1700000000).empty());
}

TEST_F(GraphicsCheckTest, WithoutADriversAddressTheLinkIsEmpty) {
    Machine("gl_version=4.6\nvendor_id=0x10de\ndevice_id=0x1b80\ndriver_date=1600000000\n");
    std::vector<DriverWarningRun> runs = check.DriverAgeWarning(1600000000 + 400 * 86400);
    ASSERT_EQ(runs.size(), 2u);
    // With no configured message, the key itself is used. With no drivers address, the link run is
    // still present but empty.
    EXPECT_EQ(runs[0].text, "zel_driver_warning_small ");
    EXPECT_EQ(runs[1].link, "");
}

}  // namespace kv
