/*
 * Builds a fake sysfs and kernel module tree in a temporary folder and checks how ReadDrmAdapters,
 * PickPrimaryAdapter, DriverModuleTime and ParseSysfsHex read it. FakeSysfs lays out the DRM
 * class, module and module-tree folders and hands them over through Paths, so no test reads the
 * real system. Each card is a folder whose device link leads to a fake PCI device holding hex id
 * files, optionally with a boot_vga mark and a driver link. Modules are listed in modules.dep, and
 * a module file's time becomes the adapter's driver date.
 */
#include "libs/platform/DrmAdapters.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <sys/time.h>

namespace kv {

namespace fs = std::filesystem;

namespace {

// A fake /sys/class/drm, /sys/module and /lib/modules/<release> tree.
class FakeSysfs {
public:
    // Every tree starts with no cards and no modules.dep. drivers is where the cards' driver links
    // point.
    FakeSysfs() {
        fs::create_directories(Drm());
        fs::create_directories(Modules());
        fs::create_directories(Kernel());
        fs::create_directories(dir / "drivers");
    }
    DrmPaths Paths() const { return {Drm(), Modules(), Kernel()}; }

    // The PCI device sits outside the DRM folder and is reached only through the card's device
    // symlink. Every card gets the same subsystem ids and revision. The driver link points at
    // ../drivers/<name>, and an empty driver makes no link.
    void AddCard(const std::string& card, const std::string& vendor, const std::string& device,
                 const std::string& driver, const char* bootVga = nullptr) {
        std::string pciDevice = dir / ("pci-" + card);
        fs::create_directories(pciDevice);
        WriteWholeFile(pciDevice + "/vendor", vendor + "\n");
        WriteWholeFile(pciDevice + "/device", device + "\n");
        WriteWholeFile(pciDevice + "/subsystem_vendor", "0x1043\n");
        WriteWholeFile(pciDevice + "/subsystem_device", "0x8694\n");
        WriteWholeFile(pciDevice + "/revision", "0x0c\n");
        if (bootVga)
            WriteWholeFile(pciDevice + "/boot_vga", std::string(bootVga) + "\n");
        if (!driver.empty()) {
            fs::create_directories(dir / ("drivers/" + driver));
            fs::create_directory_symlink("../drivers/" + driver, pciDevice + "/driver");
        }
        fs::create_directories(Drm() + "/" + card);
        fs::create_directory_symlink(pciDevice, Drm() + "/" + card + "/device");
    }
    // Writes a placeholder module file, sets its access and modification times to mtime, and
    // appends a modules.dep line for depPath, keeping earlier lines. A version file is written
    // only when a version is given.
    void AddModule(const std::string& name, const std::string& depPath, time_t mtime, const char* version = nullptr) {
        fs::create_directories(fs::path(Kernel() + "/" + depPath).parent_path());
        WriteWholeFile(Kernel() + "/" + depPath, "module");
        timeval times[2] = {{mtime, 0}, {mtime, 0}};
        utimes((Kernel() + "/" + depPath).c_str(), times);
        std::string dep;
        ReadWholeFile(Kernel() + "/modules.dep", dep);
        WriteWholeFile(Kernel() + "/modules.dep", dep + depPath + ": kernel/drivers/video/fbdev/core/fb.ko.xz\n");
        if (version) {
            fs::create_directories(Modules() + "/" + name);
            WriteWholeFile(Modules() + "/" + name + "/version", std::string(version) + "\n");
        }
    }
    std::string Drm() const { return dir / "class/drm"; }
    std::string Modules() const { return dir / "module"; }
    std::string Kernel() const { return dir / "lib/modules/6.1.0-18-amd64"; }
    TempDir dir;
};

}  // namespace

// renderD128 is not a card entry, so it yields no adapter. A missing DRM folder gives an empty
// list rather than a failure.
TEST(DrmAdaptersTest, NoCardGivesNoAdapter) {
    FakeSysfs sys;
    fs::create_directories(sys.Drm() + "/renderD128");
    auto adapters = ReadDrmAdapters(sys.Paths());
    EXPECT_TRUE(adapters.empty());
    EXPECT_EQ(PickPrimaryAdapter(adapters), nullptr);
    EXPECT_TRUE(ReadDrmAdapters({sys.dir / "missing", sys.Modules(), sys.Kernel()}).empty());
}

TEST(DrmAdaptersTest, OneCardIsDescribed) {
    FakeSysfs sys;
    sys.AddCard("card0", "0x8086", "0x2a42", "i915");
    fs::create_directories(sys.Drm() + "/card0-HDMI-A-1");  // a connector, not a card
    sys.AddModule("i915", "kernel/drivers/gpu/drm/i915/i915.ko.xz", 1700000000);
    auto adapters = ReadDrmAdapters(sys.Paths());
    ASSERT_EQ(adapters.size(), 1u);
    const DrmAdapter& a = adapters[0];
    EXPECT_EQ(a.cardName, "card0");
    EXPECT_EQ(a.vendorId, 0x8086u);
    EXPECT_EQ(a.deviceId, 0x2A42u);
    EXPECT_EQ(a.subsystemVendorId, 0x1043u);
    EXPECT_EQ(a.subsystemDeviceId, 0x8694u);
    EXPECT_EQ(a.revision, 0x0Cu);
    // With no boot_vga file bootVga is false, and with no version file the module version is
    // empty. The driver date is the module file's time, 1700000000.
    EXPECT_FALSE(a.bootVga);
    EXPECT_EQ(a.driver, "i915");
    EXPECT_EQ(a.moduleVersion, "");
    EXPECT_EQ(a.driverDate, 1700000000);
    EXPECT_EQ(PickPrimaryAdapter(adapters), &adapters[0]);
}

// Adapters come out sorted by card, so card0 is first though added second. card1 is still picked,
// because its boot_vga reads 1. Only card1's module is in modules.dep.
TEST(DrmAdaptersTest, TwoCardsPreferTheBootAdapter) {
    FakeSysfs sys;
    sys.AddCard("card1", "0x10de", "0x1b80", "nvidia", "1");
    sys.AddCard("card0", "0x8086", "0x3e92", "i915", "0");
    sys.AddModule("nvidia", "updates/dkms/nvidia.ko", 1650000000, "535.104.05");
    auto adapters = ReadDrmAdapters(sys.Paths());
    ASSERT_EQ(adapters.size(), 2u);
    EXPECT_EQ(adapters[0].cardName, "card0");
    const DrmAdapter* primary = PickPrimaryAdapter(adapters);
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(primary->deviceId, 0x1B80u);
    EXPECT_EQ(primary->moduleVersion, "535.104.05");
    EXPECT_EQ(primary->driverDate, 1650000000);
    EXPECT_EQ(adapters[0].driverDate, 0);  // i915 is not in this modules.dep
}

// With no boot_vga mark the first adapter wins. card2 comes before card10, so the order compares
// card numbers, not text, where "card10" would sort first. adapters[0] is card2 with no driver
// link.
TEST(DrmAdaptersTest, TwoCardsWithoutBootMarkTakeTheFirst) {
    FakeSysfs sys;
    sys.AddCard("card10", "0x1002", "0x73bf", "amdgpu");
    sys.AddCard("card2", "0x8086", "0x3e92", "");
    auto adapters = ReadDrmAdapters(sys.Paths());
    ASSERT_EQ(adapters.size(), 2u);
    EXPECT_EQ(PickPrimaryAdapter(adapters)->cardName, "card2");
    EXPECT_EQ(adapters[0].driver, "");
}

// A vendor file that is not hex, or a card with no device link, drops that card from the list.
TEST(DrmAdaptersTest, CardsWithoutIdsAreSkipped) {
    FakeSysfs sys;
    sys.AddCard("card0", "vendor?", "0x2a42", "i915");
    fs::create_directories(sys.Drm() + "/card1");  // no device link at all
    EXPECT_TRUE(ReadDrmAdapters(sys.Paths()).empty());
}

// The module file is spelled simple-drm while the driver name is simple_drm, and the two still
// match. A mere prefix like simple matches nothing, and an empty name or kernel path gives time 0.
TEST(DrmAdaptersTest, ModuleNamesMatchAcrossDashAndUnderscore) {
    FakeSysfs sys;
    sys.AddModule("simple_drm", "kernel/drivers/gpu/drm/tiny/simple-drm.ko.zst", 1600000000);
    EXPECT_EQ(DriverModuleTime(sys.Kernel(), "simple_drm"), 1600000000);
    EXPECT_EQ(DriverModuleTime(sys.Kernel(), "simple"), 0);
    EXPECT_EQ(DriverModuleTime(sys.Kernel(), ""), 0);
    EXPECT_EQ(DriverModuleTime("", "simple_drm"), 0);
}

// Accepted: an optional 0x or 0X prefix followed by hex digits that fit in 32 bits. Rejected: a
// bare prefix, empty text, nine digits, an inner space, a sign or a non-hex digit. After each
// rejection value is left at 0.
TEST(DrmAdaptersTest, SysfsHexNumbers) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t value;
    };
    const Case cases[] = {
        {"0x8086", true, 0x8086}, {"10de", true, 0x10DE}, {"0XFFFFFFFF", true, 0xFFFFFFFF},
        {"0x", false, 0},         {"", false, 0},         {"0x123456789", false, 0},
        {"0x80 86", false, 0},    {"-1", false, 0},       {"0xg", false, 0},
    };
    for (const Case& c : cases) {
        uint32_t value = 0;
        EXPECT_EQ(ParseSysfsHex(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 0u) << c.text;
    }
}

}  // namespace kv
