#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "launcher/graphics/GraphicsPromptText.h"
#include "launcher/services/GraphicsModeSource.h"

namespace kv {

class ConfigView;
class FatalErrorSink;
class PreferencesWriter;
class SystemInfo;

// The graphics check of this machine and the mode the launch uses. The machine is
// described once per process (SystemInfo); the recommendation is cached here, so
// the fatal error for a machine without a usable adapter is raised once however
// many threads ask at the same time, with a line on standard error that says
// why no adapter was usable. A window that needs the recommendation before it
// is known has the check run off the UI thread (CheckInBackground), on a
// thread this object owns and joins.
class GraphicsCheck : public GraphicsModeSource {
public:
    GraphicsCheck(PreferencesWriter& preferences, const ConfigView& config, FatalErrorSink& fatal);
    // Waits for the background check's thread: StopChecking has ended its
    // wait first wherever the launcher ends.
    ~GraphicsCheck() override;
    GraphicsCheck(const GraphicsCheck&) = delete;
    GraphicsCheck& operator=(const GraphicsCheck&) = delete;

    // The cached recommendation; else describes the machine and caches it,
    // after raising the fatal error when there is no usable adapter.
    GraphicsMode CheckGpu() override;
    std::optional<GraphicsMode> CheckedMode() const override { return mode.load(); }
    void CheckInBackground(std::function<void()> done) override;
    // The player's forced mode while the adapter and driver are the ones it was
    // chosen for, else the recommendation; records the adapter and driver and
    // drops a forced mode when they changed.
    GraphicsMode GetGraphicsMode() override;
    // Abandons the graphics probe a check waits for (for the whole process:
    // the launcher is ending), and joins the background check's thread.
    void StopChecking() override;

    // The loading window's driver-age warning: the check first (so the machine is
    // described), then the two runs when the display driver is a year old or older
    // at now (seconds since 1970), with the link to the vendor's drivers.
    std::vector<DriverWarningRun> DriverAgeWarning(int64_t now);

    // The process's one SystemInfo record, made on first use under a process-wide
    // mutex.
    static SystemInfo& SharedSystemInfo();

private:
    // The background check's thread: the check, then every caller waiting for it.
    void RunInBackground();
    void JoinBackground();

    PreferencesWriter& preferences;  // the adapter and mode it stores; the built-in texts
    const ConfigView& config;
    FatalErrorSink& fatal;
    std::atomic<std::optional<GraphicsMode>> mode{};  // none until the first check
    std::atomic<bool> stopped{false};

    std::mutex backgroundMutex;  // guards the two below
    std::thread background;      // started once, by the first CheckInBackground before an answer
    std::vector<std::function<void()>> waiting;
};

}  // namespace kv
