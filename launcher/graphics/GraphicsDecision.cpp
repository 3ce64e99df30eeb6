/*
 * Turns the machine's graphics level, vendor, device id and driver, plus the stored preferences,
 * into a recommendation, a mode decision and prompt choices. RecommendGraphicsMode's answer feeds
 * DecideGraphicsMode, SwitchedCompatibility and CurrentModeIsNormal. ForcedGraphicsMode is the one
 * reading of the "compatibility" preference they share.
 */
#include "launcher/graphics/GraphicsDecision.h"

#include "launcher/settings/PreferencesView.h"
#include "libs/system/SystemTables.h"

#include <algorithm>
#include <array>

namespace kv {

namespace {

// Searched linearly, so the order of the ids carries no meaning.
constexpr std::array<uint32_t, 20> kCompatibilityIntelDevices = {
    0x0042, 0x0046, 0x2982, 0x2983, 0x2A02, 0x2A03, 0x2A12, 0x2A13, 0x2A42, 0x2A43,
    0x2E12, 0x2E13, 0x2E22, 0x2E23, 0x2E32, 0x2E33, 0x2E42, 0x2E43, 0x2E92, 0x2E93,
};

}  // namespace

bool IsCompatibilityIntelDevice(uint32_t deviceId) {
    return std::find(kCompatibilityIntelDevices.begin(), kCompatibilityIntelDevices.end(), deviceId) !=
           kCompatibilityIntelDevices.end();
}

GraphicsMode RecommendGraphicsMode(uint32_t level, GpuVendor vendor, uint32_t deviceId) {
    // A level of 0 is Unusable before the vendor is looked at. Vendors other than Intel and NVIDIA
    // get Normal even at level 1.
    if (level == 0)
        return GraphicsMode::Unusable;
    bool compatibility = false;
    if (vendor == GpuVendor::Intel)
        compatibility = level == 1 || IsCompatibilityIntelDevice(deviceId);
    else if (vendor == GpuVendor::Nvidia)
        compatibility = level == 1;
    return compatibility ? GraphicsMode::Compatibility : GraphicsMode::Normal;
}

std::optional<GraphicsMode> ForcedGraphicsMode(const std::optional<std::string>& compatibility) {
    // An absent optional compares unequal to both literals. The match is case-sensitive, so
    // "default", "True" or nothing all give none.
    if (compatibility == "true")
        return GraphicsMode::Compatibility;
    if (compatibility == "false")
        return GraphicsMode::Normal;
    return std::nullopt;
}

GraphicsModeDecision DecideGraphicsMode(const std::optional<std::string>& compatibility,
                                        const std::optional<std::string>& graphicsDevice,
                                        const std::optional<std::string>& graphicsVersion, GraphicsMode recommended,
                                        uint32_t deviceId, const std::string& driverVersion) {
    GraphicsModeDecision decision;
    const std::optional<GraphicsMode> forced = ForcedGraphicsMode(compatibility);
    // An absent or unreadable stored device becomes 0, which never counts as the same adapter.
    // Both the device id and the exact driver version must match.
    uint64_t storedDevice = graphicsDevice ? ReadHexPreference(*graphicsDevice) : 0;
    bool sameAdapter = storedDevice != 0 && storedDevice == deviceId && graphicsVersion &&
                       *graphicsVersion == driverVersion;
    // With an unchanged adapter, a forced mode beats the recommendation and no preference is
    // written.
    if (sameAdapter) {
        decision.mode = forced.value_or(recommended);
        return decision;
    }
    decision.mode = recommended;
    decision.storeAdapter = true;
    decision.graphicsDevice = DeviceIdHex(deviceId);
    decision.graphicsVersion = driverVersion;
    // For example, "true" stored for an older driver gives the recommended mode and resets
    // "compatibility" to "default".
    decision.resetCompatibility = forced.has_value();
    return decision;
}

GraphicsPromptStep DecideGraphicsPrompt(const GraphicsPromptFacts& facts) {
    // The stored text is read as hexadecimal, and only the value 1 skips.
    if (facts.dontAskGraphics && ReadHexPreference(*facts.dontAskGraphics) == 1)
        return GraphicsPromptStep::Skip;
    bool noProblems = facts.problemCount == 0 && facts.problemCount2 == 0;
    // A confirm-quit period always ends the launcher. Before the client ended, a stopped kill
    // timer or zero problems also end it. After the client ended, every other case prompts.
    if ((!facts.afterClient && facts.killTimerStopped) || facts.confirmSeen || (!facts.afterClient && noProblems))
        return GraphicsPromptStep::ExitLauncher;
    return GraphicsPromptStep::Prompt;
}

std::optional<std::string> SwitchedCompatibility(const std::optional<std::string>& compatibility,
                                                 GraphicsMode recommended) {
    const std::optional<GraphicsMode> forced = ForcedGraphicsMode(compatibility);
    // Any recommendation other than Normal or Compatibility, such as Unusable, changes nothing.
    if (recommended != GraphicsMode::Normal && recommended != GraphicsMode::Compatibility)
        return std::nullopt;
    if (!forced)  // not forced yet: force the other mode
        return std::string(recommended == GraphicsMode::Normal ? "true" : "false");
    // For example, "true" with a Normal recommendation gives "default", while "false" with a
    // Normal recommendation gives none.
    if (*forced != recommended)  // forced away from the recommendation: back to it
        return std::string("default");
    return std::nullopt;
}

bool CurrentModeIsNormal(const std::optional<std::string>& compatibility, GraphicsMode recommended) {
    return ForcedGraphicsMode(compatibility).value_or(recommended) == GraphicsMode::Normal;
}

bool UsesInitPromptText(int32_t loadingPercent) {
    // The range is inclusive at both ends: 3 and 6 use the init text, 2 and 7 do not.
    return loadingPercent >= 3 && loadingPercent <= 6;
}

int64_t DriverAgeDays(int64_t now, int64_t driverDate) {
    if (driverDate <= 0)
        return -1;
    // Integer division truncates, so 40 days and 23 hours count as 40; a date later than now gives
    // 0 or less.
    return (now - driverDate) / 86400;
}

}  // namespace kv
