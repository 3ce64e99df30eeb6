#include "launcher/graphics/GraphicsCheck.h"
#include "launcher/graphics/GraphicsDecision.h"
#include "launcher/graphics/GraphicsPromptHost.h"
#include "libs/system/SystemInfo.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <thread>
#include <vector>

namespace {

// Each test describes its machine through a fixture and starts without a record.
class GraphicsCheckTest : public ::testing::Test {
protected:
    void Machine(const std::string& fixture) {
        WriteWholeFile(dir / "gpu.txt", fixture);
        setenv("KV_GPU_FIXTURE", (dir / "gpu.txt").c_str(), 1);
        delete SystemInfo::Instance();
    }
    void TearDown() override {
        unsetenv("KV_GPU_FIXTURE");
        delete SystemInfo::Instance();
    }
    PreferenceAccess Access() {
        return {[this](const std::string& key) -> std::optional<std::string> {
                    auto it = prefs.find(key);
                    return it == prefs.end() ? std::nullopt : std::optional<std::string>(it->second);
                },
                [this](const std::string& key, const std::string& value) {
                    prefs[key] = value;
                    ++writes;
                }};
    }
    TempDir dir;
    std::map<std::string, std::string> prefs;
    int writes = 0;
};

} // namespace

TEST_F(GraphicsCheckTest, RecommendsAndCaches) {
    Machine("gl_version=4.5\nvendor_id=0x8086\ndevice_id=0x2a42\ndriver_version=Mesa 22.3.6\n");
    std::atomic<uint32_t> mode{0};
    int fatal = 0;
    EXPECT_EQ(RunGraphicsCheck(mode, [&] { ++fatal; }), 2u);
    SystemInfo* machine = SystemInfo::Instance();
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(RunGraphicsCheck(mode, [&] { ++fatal; }), 2u);
    EXPECT_EQ(SystemInfo::Instance(), machine);   // made once
    EXPECT_EQ(&SharedSystemInfo(), machine);
    EXPECT_EQ(fatal, 0);
}

TEST_F(GraphicsCheckTest, SoftwareRenderingIsUsable) {
    Machine("gl_version=4.5\ndescription=llvmpipe (LLVM 15.0.6, 256 bits)\ndriver_version=Mesa 22.3.6\n");
    std::atomic<uint32_t> mode{0};
    EXPECT_EQ(RunGraphicsCheck(mode, nullptr), 1u);
}

TEST_F(GraphicsCheckTest, NoUsableAdapterIsFatalOnce) {
    Machine("gl_version=none\nvendor_id=0x10de\n");
    std::atomic<uint32_t> mode{0};
    std::atomic<int> fatal{0};
    std::vector<std::thread> threads;
    std::vector<uint32_t> results(8);
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = RunGraphicsCheck(mode, [&] { ++fatal; }); });
    for (std::thread& t : threads)
        t.join();
    for (uint32_t r : results)
        EXPECT_EQ(r, kGraphicsUnusable);
    EXPECT_EQ(fatal.load(), 1);
    EXPECT_EQ(RunGraphicsCheck(mode, [&] { ++fatal; }), kGraphicsUnusable);
    EXPECT_EQ(fatal.load(), 1);
}

TEST_F(GraphicsCheckTest, ForcedModeKeptWhileTheDriverStays) {
    Machine("gl_version=4.5\nvendor_id=0x8086\ndevice_id=0x0166\ndriver_version=Mesa 22.3.6\n");
    std::atomic<uint32_t> mode{0};
    uint32_t recommended = RunGraphicsCheck(mode, nullptr);
    ASSERT_EQ(recommended, 1u);
    const SystemInfo& machine = *SystemInfo::Instance();

    // First launch: the pair is recorded.
    EXPECT_EQ(RunGetGraphicsMode(recommended, machine, Access()), 1u);
    EXPECT_EQ(prefs["graphics_device"], "166");
    EXPECT_EQ(prefs["graphics_version"], "Mesa 22.3.6");
    EXPECT_EQ(prefs.count("compatibility"), 0u);

    // The player forces compatibility: kept while nothing changes, nothing written.
    prefs["compatibility"] = "true";
    writes = 0;
    EXPECT_EQ(RunGetGraphicsMode(recommended, machine, Access()), 2u);
    EXPECT_EQ(writes, 0);

    // A driver update drops the forced choice.
    prefs["graphics_version"] = "Mesa 22.2.0";
    EXPECT_EQ(RunGetGraphicsMode(recommended, machine, Access()), 1u);
    EXPECT_EQ(prefs["compatibility"], "default");
    EXPECT_EQ(prefs["graphics_version"], "Mesa 22.3.6");
}

namespace {

// Only what the driver-age warning asks of the application.
class WarningHost : public GraphicsPromptHost {
public:
    std::string Message(const std::string& key) const override {
        return key == "zel_driver_warning_small" ? "Old driver: %d days." : key;
    }
    std::optional<std::string> GpuDriversUrlFormat() const override { return std::string("https://d.example/%d"); }
    std::string BuiltinText(int) const override { return {}; }
    std::optional<std::string> GetPreference(const std::string&) const override { return std::nullopt; }
    void SetPreference(const std::string&, const std::string&) override {}
    uint32_t CheckGpu() override { return RunGraphicsCheck(mode, nullptr); }
    int32_t ClientLoadingPercent() const override { return 0; }
    uint32_t ClientProblemCount() const override { return 0; }
    uint32_t ClientProblemCount2() const override { return 0; }
    bool ClientConfirmSeen() const override { return false; }
    bool ClientKillTimerStopped() const override { return false; }
    std::optional<uint16_t> ClientHandshakeHeader() const override { return std::nullopt; }
    wxWindow* DialogParent() const override { return nullptr; }
    void PlaceDialog(wxDialog&) override {}
    void OpenBrowser(const std::string&) override {}
    void ExitLauncher() override {}
    std::atomic<uint32_t> mode{0};
};

} // namespace

TEST_F(GraphicsCheckTest, DriverAgeWarningDescribesTheMachineFirst) {
    Machine("gl_version=4.6\nvendor_id=0x10de\ndevice_id=0x1b80\ndriver_date=1600000000\n");
    WarningHost host;
    std::vector<DriverWarningRun> runs = DriverAgeWarningFor(host, 1600000000 + 400 * 86400);
    EXPECT_EQ(host.mode.load(), 1u);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, "Old driver: 400 days. ");
    EXPECT_EQ(runs[1].link, "https://d.example/2");   // NVIDIA
    EXPECT_TRUE(DriverAgeWarningFor(host, 1600000000 + 364 * 86400).empty());
}

TEST_F(GraphicsCheckTest, NoDriverDateNoWarning) {
    Machine("gl_version=4.5\ndescription=llvmpipe\n");
    WarningHost host;
    EXPECT_TRUE(DriverAgeWarningFor(host, 1700000000).empty());
}
