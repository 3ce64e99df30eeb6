#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "launcher/graphics/GraphicsPromptText.h"

class GraphicsPromptHost;
class SystemInfo;

// The work behind LauncherApp::CheckGpu and LauncherApp::GetGraphicsMode, given
// what they need of the application: the cached mode, a way to raise the fatal
// error, and the preferences.

// Makes the SystemInfo record once (under a process-wide creation mutex) and
// returns it.
SystemInfo& SharedSystemInfo();

// LauncherApp::CheckGpu: returns the cached mode when there is one; otherwise
// describes the machine and caches 1, 2, or 99 when there is no usable adapter,
// in which case raiseFatal (ask for state 17, record fatal error 15) runs, once
// per process however many threads ask at the same time.
uint32_t RunGraphicsCheck(std::atomic<uint32_t>& graphicsMode, const std::function<void()>& raiseFatal);

struct PreferenceAccess {
    std::function<std::optional<std::string>(const std::string& key)> get;
    std::function<void(const std::string& key, const std::string& value)> set;
};

// LauncherApp::GetGraphicsMode: the player's forced mode while the adapter and
// driver are the ones it was chosen for, else the recommendation; records the
// adapter and driver and drops a forced mode when they changed.
uint32_t RunGetGraphicsMode(uint32_t recommended, const SystemInfo& machine, const PreferenceAccess& preferences);

// LauncherWindow::ShowDriverAgeWarning's runs: the graphics check first (so the
// machine is described), then the warning when the display driver is a year old
// or older, with the link to the vendor's drivers.
std::vector<DriverWarningRun> DriverAgeWarningFor(GraphicsPromptHost& host, int64_t now);
