#include "launcher/graphics/GraphicsDecision.h"

#include "launcher/settings/PreferencesView.h"
#include "libs/system/SystemTables.h"

#include <algorithm>
#include <array>

namespace kv {

namespace {

constexpr std::array<uint32_t, 20> kCompatibilityIntelDevices = {
    0x0042, 0x0046, 0x2982, 0x2983, 0x2A02, 0x2A03, 0x2A12, 0x2A13, 0x2A42, 0x2A43,
    0x2E12, 0x2E13, 0x2E22, 0x2E23, 0x2E32, 0x2E33, 0x2E42, 0x2E43, 0x2E92, 0x2E93,
};

constexpr int32_t kVendorIntel = 1;
constexpr int32_t kVendorNvidia = 2;

}  // namespace

bool IsCompatibilityIntelDevice(uint32_t deviceId) {
    return std::find(kCompatibilityIntelDevices.begin(), kCompatibilityIntelDevices.end(), deviceId) !=
           kCompatibilityIntelDevices.end();
}

uint32_t RecommendGraphicsMode(uint32_t level, int32_t vendor, uint32_t deviceId) {
    if (level == 0)
        return kGraphicsUnusable;
    bool compatibility = false;
    if (vendor == kVendorIntel)
        compatibility = level == 1 || IsCompatibilityIntelDevice(deviceId);
    else if (vendor == kVendorNvidia)
        compatibility = level == 1;
    return compatibility ? kGraphicsCompatibility : kGraphicsNormal;
}

uint32_t ForcedGraphicsMode(const std::optional<std::string>& compatibility) {
    if (compatibility == "true")
        return kGraphicsCompatibility;
    if (compatibility == "false")
        return kGraphicsNormal;
    return 0;
}

GraphicsModeDecision DecideGraphicsMode(const std::optional<std::string>& compatibility,
                                        const std::optional<std::string>& graphicsDevice,
                                        const std::optional<std::string>& graphicsVersion, uint32_t recommended,
                                        uint32_t deviceId, const std::string& driverVersion) {
    GraphicsModeDecision decision;
    uint32_t forced = ForcedGraphicsMode(compatibility);
    uint64_t storedDevice = graphicsDevice ? ReadHexPreference(*graphicsDevice) : 0;
    bool sameAdapter = storedDevice != 0 && storedDevice == deviceId && graphicsVersion &&
                       *graphicsVersion == driverVersion;
    if (sameAdapter) {
        decision.mode = forced ? forced : recommended;
        return decision;
    }
    decision.mode = recommended;
    decision.storeAdapter = true;
    decision.graphicsDevice = DeviceIdHex(deviceId);
    decision.graphicsVersion = driverVersion;
    decision.resetCompatibility = forced != 0;
    return decision;
}

GraphicsPromptStep DecideGraphicsPrompt(const GraphicsPromptFacts& facts) {
    if (facts.dontAskGraphics && ReadHexPreference(*facts.dontAskGraphics) == 1)
        return GraphicsPromptStep::Skip;
    bool noProblems = facts.problemCount == 0 && facts.problemCount2 == 0;
    if ((!facts.afterClient && facts.killTimerStopped) || facts.confirmSeen || (!facts.afterClient && noProblems))
        return GraphicsPromptStep::ExitLauncher;
    return GraphicsPromptStep::Prompt;
}

std::optional<std::string> SwitchedCompatibility(const std::optional<std::string>& compatibility,
                                                 uint32_t recommended) {
    uint32_t forced = ForcedGraphicsMode(compatibility);
    if (recommended != kGraphicsNormal && recommended != kGraphicsCompatibility)
        return std::nullopt;
    if (forced == 0)  // not forced yet: force the other mode
        return std::string(recommended == kGraphicsNormal ? "true" : "false");
    if (forced != recommended)  // forced away from the recommendation: back to it
        return std::string("default");
    return std::nullopt;
}

bool CurrentModeIsNormal(const std::optional<std::string>& compatibility, uint32_t recommended) {
    uint32_t forced = ForcedGraphicsMode(compatibility);
    return forced == kGraphicsNormal || (forced == 0 && recommended == kGraphicsNormal);
}

bool UsesInitPromptText(int32_t loadingPercent) {
    return loadingPercent >= 3 && loadingPercent <= 6;
}

int64_t DriverAgeDays(int64_t now, int64_t driverDate) {
    if (driverDate <= 0)
        return -1;
    return (now - driverDate) / 86400;
}

}  // namespace kv
