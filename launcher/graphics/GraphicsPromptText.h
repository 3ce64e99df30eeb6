#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "launcher/services/GraphicsMode.h"
#include "libs/system/GpuVendor.h"
#include "libs/text/HtmlText.h"

namespace kv {

class ConfigView;

// The texts of the graphics-mode prompt and of the driver-age warning, built
// from the configuration's messages without any window. Texts taken from the
// configuration are filled by FormatConfigText, never used as printf formats;
// what the machine describes (driver description and version) is escaped before
// it goes into HTML.

// A message of the configuration by key (the key itself when it is missing), UTF-8.
using MessageLookup = std::function<std::string(const std::string& key)>;

struct GraphicsPromptContent {
    std::string buttonFaceColour;              // "#rrggbb"
    int32_t loadingPercent = 0;                // the client's last reported loading percent
    GraphicsMode recommendedMode = GraphicsMode::Normal;  // CheckGpu's result
    std::optional<std::string> compatibility;  // the preference
    int64_t now = 0;                           // seconds since 1970
    int64_t driverDate = 0;
    std::string driverDescription;
    std::string driverVersion;
    std::string graphicsCardText;  // built-in text 28 in the player's language
    std::string driversUrl;        // the vendor's driver page (FormatGpuDriversUrl)
};

// The whole HTML body the prompt shows.
std::string BuildGraphicsPromptHtml(const GraphicsPromptContent& content, const MessageLookup& message);

// The configuration value "zel_gpu_drivers_url" (empty when missing) filled
// with the vendor's number.
std::string FormatGpuDriversUrl(const std::optional<std::string>& format, GpuVendor vendor);
// The same with the value taken from the configuration.
std::string GpuDriversUrl(const ConfigView& config, GpuVendor vendor);

// One run the loading window appends to its terms text.
struct DriverWarningRun {
    std::string text;
    std::string link;    // empty: plain text
    bool warningColour;  // red 255, green 64, blue 64; else the default colour
};

// The two runs of the driver-age warning, or none while the driver is younger
// than a year or has no date.
std::vector<DriverWarningRun> DriverAgeWarningRuns(int64_t now, int64_t driverDate, const MessageLookup& message,
                                                   const std::string& driversUrl);

}  // namespace kv
