/*
 * Lists the display adapters under a DRM sysfs root. Each cardN folder's device attributes are
 * read into a DrmAdapter, the driver's name is taken from the device's driver link, and the module
 * version and the module file's time come from the module root and the kernel modules folder.
 * ReadDrmAdapters returns the adapters in card-number order, and PickPrimaryAdapter chooses one
 * from that list.
 */
#include "libs/platform/DrmAdapters.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace kv {

namespace {

// Small sysfs attribute, first line only, at most 255 bytes.
bool ReadAttribute(const std::string& path, std::string& value) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    char buffer[256];
    // At most 255 bytes are read and only the part before the first newline is kept; a file that
    // opens but is empty gives an empty value and true.
    in.read(buffer, sizeof buffer - 1);
    std::string text(buffer, static_cast<size_t>(in.gcount()));
    size_t end = text.find('\n');
    if (end != std::string::npos)
        text.resize(end);
    value = text;
    return true;
}

bool ReadHexAttribute(const std::string& path, uint32_t& value) {
    std::string text;
    return ReadAttribute(path, text) && ParseSysfsHex(text, value);
}

// Name of the folder a symbolic link points to ("../../bus/pci/drivers/i915" gives "i915").
std::string LinkTargetName(const std::string& path) {
    char target[PATH_MAX];
    // readlink does not end the text with a NUL, so exactly n bytes are taken; a failed or empty
    // read gives an empty name.
    ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    if (n <= 0)
        return {};
    std::string text(target, static_cast<size_t>(n));
    size_t slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

// "card12" gives 12; anything else (connectors such as "card0-HDMI-A-1", render nodes) -1.
long CardNumber(const std::string& name) {
    // Accepts "card" plus one to eight digits; the 12-byte limit keeps n to at most eight digits.
    if (name.size() < 5 || name.compare(0, 4, "card") != 0 || name.size() > 12)
        return -1;
    long n = 0;
    for (size_t i = 4; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return -1;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

std::string NormalModuleName(std::string name) {
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

std::string RunningModulesDir() {
    struct utsname names {};
    if (uname(&names) != 0)
        return {};
    return std::string("/lib/modules/") + names.release;
}

bool ReadAdapter(const DrmPaths& paths, const std::string& card, DrmAdapter& adapter) {
    std::string device = paths.drmRoot + "/" + card + "/device";
    adapter.cardName = card;
    // Only vendor and device are required; a missing or unparsable optional attribute leaves its
    // field as it was.
    if (!ReadHexAttribute(device + "/vendor", adapter.vendorId) ||
        !ReadHexAttribute(device + "/device", adapter.deviceId))
        return false;
    ReadHexAttribute(device + "/subsystem_vendor", adapter.subsystemVendorId);
    ReadHexAttribute(device + "/subsystem_device", adapter.subsystemDeviceId);
    ReadHexAttribute(device + "/revision", adapter.revision);
    std::string bootVga;
    adapter.bootVga = ReadAttribute(device + "/boot_vga", bootVga) && bootVga == "1";
    std::string vram;
    if (ReadAttribute(device + "/mem_info_vram_total", vram))
        adapter.videoMemoryBytes = std::strtoull(vram.c_str(), nullptr, 10);
    adapter.driver = LinkTargetName(device + "/driver");
    if (!adapter.driver.empty()) {
        ReadAttribute(paths.moduleRoot + "/" + adapter.driver + "/version", adapter.moduleVersion);
        // With no modulesDir given, the running kernel's folder under /lib/modules, named from
        // uname, is searched.
        std::string modulesDir = paths.modulesDir.empty() ? RunningModulesDir() : paths.modulesDir;
        adapter.driverDate = DriverModuleTime(modulesDir, adapter.driver);
    }
    return true;
}

}  // namespace

bool ParseSysfsHex(const std::string& text, uint32_t& value) {
    // The 0x prefix is optional and the rest must be one to eight hex digits: "0x8086" gives
    // 0x8086, while "", "0x" or "123456789" fail and leave value unchanged.
    size_t start = text.compare(0, 2, "0x") == 0 || text.compare(0, 2, "0X") == 0 ? 2 : 0;
    if (start >= text.size() || text.size() - start > 8)
        return false;
    uint32_t parsed = 0;
    for (size_t i = start; i < text.size(); ++i) {
        char c = text[i];
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else
            return false;
        parsed = parsed * 16 + digit;
    }
    value = parsed;
    return true;
}

std::vector<DrmAdapter> ReadDrmAdapters(const DrmPaths& paths) {
    std::vector<std::pair<long, DrmAdapter>> found;
    DIR* dir = opendir(paths.drmRoot.c_str());
    if (!dir)
        return {};
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        long number = CardNumber(name);
        DrmAdapter adapter;
        if (number >= 0 && ReadAdapter(paths, name, adapter))
            found.emplace_back(number, std::move(adapter));
    }
    closedir(dir);
    // readdir gives entries in no set order, so sorting by number puts card2 before card10.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<DrmAdapter> adapters;
    for (auto& entry : found)
        adapters.push_back(std::move(entry.second));
    return adapters;
}

const DrmAdapter* PickPrimaryAdapter(const std::vector<DrmAdapter>& adapters) {
    // The first boot_vga adapter wins, else the lowest-numbered one, and null for an empty list;
    // the pointer points into adapters.
    for (const DrmAdapter& adapter : adapters)
        if (adapter.bootVga)
            return &adapter;
    return adapters.empty() ? nullptr : &adapters.front();
}

int64_t DriverModuleTime(const std::string& modulesDir, const std::string& driver) {
    if (modulesDir.empty() || driver.empty())
        return 0;
    std::ifstream dep(modulesDir + "/modules.dep");
    std::string wanted = NormalModuleName(driver);
    std::string line;
    // Each modules.dep line starts with a module path and a colon; a file that cannot be opened
    // ends the loop at once, giving 0.
    while (std::getline(dep, line)) {
        std::string path = line.substr(0, line.find(':'));
        size_t slash = path.rfind('/');
        std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
        // Cutting at ".ko" also matches compressed files such as .ko.xz, and dashes count as
        // underscores on both sides, so a driver a-b matches a file a_b.ko.
        size_t ko = file.find(".ko");
        if (ko == std::string::npos || NormalModuleName(file.substr(0, ko)) != wanted)
            continue;
        struct stat info {};
        std::string full = path.empty() || path[0] == '/' ? path : modulesDir + "/" + path;
        // The first matching line decides: a relative path is taken under modulesDir, and the
        // result is the file's modification time in seconds, or 0 when stat fails.
        return stat(full.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_mtime) : 0;
    }
    return 0;
}

}  // namespace kv
