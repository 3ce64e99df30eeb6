#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <string>

#include "launcher/services/Browser.h"
#include "launcher/services/UiThread.h"
#include "libs/errors/RepeatedLogLine.h"

namespace kv {

// The player's default browser through the UI library, opened on the UI
// thread, one start at a time: a request while one is on its way or within a
// short while of the last start is dropped, so a flood of link requests (a
// client's or the player's) starts one browser and does not stall the window.
class WxBrowser : public Browser {
public:
    // How long a start counts as under way once it has been handed over.
    static constexpr std::chrono::milliseconds kStartingFor{1500};

    // launch hands an address to the system (wxLaunchDefaultBrowser; tests
    // pass their own).
    explicit WxBrowser(UiThread& ui, std::function<void(const std::string&)> launch = {});
    // Only http and https addresses are opened; anything else is ignored.
    void Open(const std::string& url) override;

    // Requests dropped so far.
    uint64_t Dropped() const { return dropped.load(); }

private:
    void Launch(const std::string& url);

    UiCalls calls;
    const std::function<void(const std::string&)> launch;
    std::atomic<bool> starting{false};  // a start is posted or running
    std::atomic<uint64_t> dropped{0};
    std::chrono::steady_clock::time_point lastStart{};  // UI thread
    RepeatedLogLine droppedLog;                         // UI thread
};

}  // namespace kv
