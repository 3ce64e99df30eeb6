#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "launcher/services/GraphicsMode.h"
#include "libs/system/GpuVendor.h"

namespace kv {

// The graphics-mode decision as pure functions: the application feeds them the
// machine's description and the player's preferences and applies what they answer.

// The adapter Intel ids that run better in compatibility mode.
bool IsCompatibilityIntelDevice(uint32_t deviceId);

// The recommendation from the graphics level (0 none, 1 basic, 2 full), the
// vendor and the adapter's device id: Unusable without a usable level; Intel
// with the basic level or a listed device and NVIDIA with the basic level get
// Compatibility; everything else Normal.
GraphicsMode RecommendGraphicsMode(uint32_t level, GpuVendor vendor, uint32_t deviceId);

// The mode the player forced: Compatibility for exactly "true", Normal for
// exactly "false", else none.
std::optional<GraphicsMode> ForcedGraphicsMode(const std::optional<std::string>& compatibility);

// What GetGraphicsMode returns and which preferences it writes.
struct GraphicsModeDecision {
    GraphicsMode mode = GraphicsMode::Normal;
    bool storeAdapter = false;        // write "graphics_device" and "graphics_version"
    std::string graphicsDevice;       // the device id in lower-case hexadecimal
    std::string graphicsVersion;      // the driver version
    bool resetCompatibility = false;  // write "compatibility" := "default"
};

// The forced mode while the stored adapter and driver are this machine's, else
// the recommendation, recording the new pair and dropping a forced choice.
GraphicsModeDecision DecideGraphicsMode(const std::optional<std::string>& compatibility,
                                        const std::optional<std::string>& graphicsDevice,
                                        const std::optional<std::string>& graphicsVersion, GraphicsMode recommended,
                                        uint32_t deviceId, const std::string& driverVersion);

// What ShowGraphicsPrompt does before any window work.
enum class GraphicsPromptStep {
    Skip,          // "dont_ask_graphics" is 1: nothing, the launcher stays open
    ExitLauncher,  // end the launcher instead of asking
    Prompt,        // show the prompt
};

struct GraphicsPromptFacts {
    std::optional<std::string> dontAskGraphics;
    bool afterClient = false;       // the client ended or failed to start
    bool killTimerStopped = false;  // the client link's kill timer was stopped
    bool confirmSeen = false;       // the client entered its confirm-quit period
    uint32_t problemCount = 0;      // the client link's two problem counters
    uint32_t problemCount2 = 0;
};

GraphicsPromptStep DecideGraphicsPrompt(const GraphicsPromptFacts& facts);

// The "compatibility" value the prompt's switch button stores, or none to leave
// it unchanged.
std::optional<std::string> SwitchedCompatibility(const std::optional<std::string>& compatibility,
                                                 GraphicsMode recommended);

// True when the prompt names the current mode normal: "compatibility" is
// exactly "false", or neither "true" nor "false" with a Normal recommendation.
bool CurrentModeIsNormal(const std::optional<std::string>& compatibility, GraphicsMode recommended);

// The prompt opens with the "still loading" text when the client stopped at 3-6 %.
bool UsesInitPromptText(int32_t loadingPercent);

// Whole days since the driver's date; -1 when there is no date (0 or less).
int64_t DriverAgeDays(int64_t now, int64_t driverDate);

// The prompt names an old driver from 30 days on; the loading window warns from 365.
inline constexpr int64_t kDriverParagraphDays = 30;
inline constexpr int64_t kDriverWarningDays = 365;

}  // namespace kv
