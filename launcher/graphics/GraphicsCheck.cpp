#include "launcher/graphics/GraphicsCheck.h"

#include "launcher/graphics/GraphicsDecision.h"
#include "launcher/config/ConfigView.h"
#include "launcher/services/FatalErrorSink.h"
#include "launcher/settings/BuiltinText.h"
#include "launcher/settings/PreferencesWriter.h"
#include "libs/platform/AlternateSignalStack.h"
#include "libs/platform/GlProbeChild.h"
#include "libs/system/SystemInfo.h"
#include "libs/threads/ThreadRecord.h"

#include <cstdio>
#include <mutex>

namespace kv {

namespace {

std::mutex& CreationMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

GraphicsCheck::GraphicsCheck(PreferencesWriter& preferences, const ConfigView& config, FatalErrorSink& fatal)
    : preferences(preferences), config(config), fatal(fatal) {}

GraphicsCheck::~GraphicsCheck() {
    JoinBackground();
}

SystemInfo& GraphicsCheck::SharedSystemInfo() {
    std::lock_guard<std::mutex> lock(CreationMutex());
    if (SystemInfo* existing = SystemInfo::Instance())
        return *existing;
    // Owned by the process-wide instance pointer; deleted at process exit.
    return *new SystemInfo;
}

GraphicsMode GraphicsCheck::CheckGpu() {
    if (const std::optional<GraphicsMode> cached = mode.load())
        return *cached;
    SystemInfo& machine = SharedSystemInfo();
    // Decided under the creation mutex so that two first callers agree and the
    // fatal error is raised once.
    std::lock_guard<std::mutex> lock(CreationMutex());
    if (const std::optional<GraphicsMode> cached = mode.load())
        return *cached;
    const GraphicsMode recommended = RecommendGraphicsMode(machine.direct3DLevel, machine.gpuVendor,
                                                           machine.adapter.deviceId);
    if (recommended == GraphicsMode::Unusable) {
        if (stopped)
            return recommended;  // the probe may have been abandoned: no verdict on the machine
        std::fprintf(stderr, "kelvane-launcher: no compatible graphics card: %s\n", machine.graphicsProblem.c_str());
        fatal.Raise(
            {.messageKey = preferences.Text(BuiltinTextId::NoGraphicsCard), .fatalCode = FatalCode::NoGraphicsAdapter});
    }
    mode = recommended;
    return recommended;
}

void GraphicsCheck::CheckInBackground(std::function<void()> done) {
    {
        std::lock_guard<std::mutex> lock(backgroundMutex);
        // The thread ends only once the check has its answer or has been
        // abandoned: while neither holds, one started before still runs and
        // takes done along.
        if (!mode.load() && !stopped) {
            waiting.push_back(std::move(done));
            if (!background.joinable())
                background = std::thread(&GraphicsCheck::RunInBackground, this);
            return;
        }
    }
    done();
}

void GraphicsCheck::RunInBackground() {
    AlternateSignalStack crashStack;
    SetCurrentThreadName("GraphicsCheck");
    // Runs the probe, or waits on the creation mutex for the launch's.
    CheckGpu();
    std::vector<std::function<void()>> done;
    {
        std::lock_guard<std::mutex> lock(backgroundMutex);
        done.swap(waiting);
    }
    for (const std::function<void()>& call : done)
        call();
}

void GraphicsCheck::StopChecking() {
    stopped = true;
    GlProbeChild::AbandonAll();
    // The abandoned probe ends the background check at once.
    JoinBackground();
}

void GraphicsCheck::JoinBackground() {
    std::thread running;
    {
        std::lock_guard<std::mutex> lock(backgroundMutex);
        running = std::move(background);
    }
    // Outside the lock: the thread takes it once more before it ends.
    if (running.joinable())
        running.join();
}

GraphicsMode GraphicsCheck::GetGraphicsMode() {
    // Without a usable adapter the decision runs all the same: the pair is
    // recorded and a forced mode dropped; the pending fatal error ends the launch.
    const GraphicsMode recommended = CheckGpu();
    // A check abandoned at the launcher's end knows nothing of the machine:
    // deciding on it would take the adapter for a new one and drop a mode the
    // player forced.
    if (!mode.load())
        return GraphicsMode::Unusable;
    const SystemInfo& machine = SharedSystemInfo();
    GraphicsModeDecision decision = DecideGraphicsMode(preferences.Compatibility(), preferences.GraphicsDevice(),
                                                       preferences.GraphicsVersion(), recommended,
                                                       machine.adapter.deviceId, machine.driverVersion);
    if (decision.storeAdapter)
        preferences.SetGraphicsAdapter(decision.graphicsDevice, decision.graphicsVersion);
    if (decision.resetCompatibility)
        preferences.SetCompatibility("default");
    return decision.mode;
}

std::vector<DriverWarningRun> GraphicsCheck::DriverAgeWarning(int64_t now) {
    CheckGpu();
    const SystemInfo* machine = SystemInfo::Instance();
    if (!machine)
        return {};
    MessageLookup message = [this](const std::string& key) { return config.Message(key); };
    return DriverAgeWarningRuns(now, machine->driverDate, message, GpuDriversUrl(config, machine->gpuVendor));
}

}  // namespace kv
