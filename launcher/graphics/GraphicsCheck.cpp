#include "launcher/graphics/GraphicsCheck.h"

#include "launcher/graphics/GraphicsDecision.h"
#include "launcher/graphics/GraphicsPromptHost.h"
#include "libs/system/SystemInfo.h"

#include <mutex>

namespace {

std::mutex& CreationMutex() {
    static std::mutex mutex;
    return mutex;
}

} // namespace

SystemInfo& SharedSystemInfo() {
    std::lock_guard<std::mutex> lock(CreationMutex());
    if (SystemInfo* existing = SystemInfo::Instance())
        return *existing;
    // Owned by the process-wide instance pointer; deleted at process exit.
    return *new SystemInfo;
}

uint32_t RunGraphicsCheck(std::atomic<uint32_t>& graphicsMode, const std::function<void()>& raiseFatal) {
    if (uint32_t cached = graphicsMode.load())
        return cached;
    SystemInfo& machine = SharedSystemInfo();
    // Decided under the creation mutex so that two first callers agree and the
    // fatal error is raised once.
    std::lock_guard<std::mutex> lock(CreationMutex());
    if (uint32_t cached = graphicsMode.load())
        return cached;
    uint32_t mode = RecommendGraphicsMode(machine.direct3DLevel, machine.gpuVendor, machine.adapter.deviceId);
    if (mode == kGraphicsUnusable && raiseFatal)
        raiseFatal();
    graphicsMode = mode;
    return mode;
}

uint32_t RunGetGraphicsMode(uint32_t recommended, const SystemInfo& machine, const PreferenceAccess& preferences) {
    GraphicsModeDecision decision =
        DecideGraphicsMode(preferences.get("compatibility"), preferences.get("graphics_device"),
                           preferences.get("graphics_version"), recommended, machine.adapter.deviceId,
                           machine.driverVersion);
    if (decision.storeAdapter) {
        preferences.set("graphics_device", decision.graphicsDevice);
        preferences.set("graphics_version", decision.graphicsVersion);
    }
    if (decision.resetCompatibility)
        preferences.set("compatibility", "default");
    return decision.mode;
}

std::vector<DriverWarningRun> DriverAgeWarningFor(GraphicsPromptHost& host, int64_t now) {
    host.CheckGpu();
    const SystemInfo* machine = SystemInfo::Instance();
    if (!machine)
        return {};
    const GraphicsPromptHost& texts = host;
    MessageLookup message = [&texts](const std::string& key) { return texts.Message(key); };
    return DriverAgeWarningRuns(now, machine->driverDate, message,
                                FormatGpuDriversUrl(host.GpuDriversUrlFormat(), machine->gpuVendor));
}
