#pragma once
#include <atomic>

#include "launcher/services/LaunchView.h"

namespace kv {

// A launch the test drives, read from any thread.
class FakeLaunchView : public LaunchView {
public:
    LaunchState State() const override { return launchState; }
    bool StopPending() const override { return stopPending; }

    std::atomic<LaunchState> launchState{LaunchState::LoadPreferences};
    std::atomic<bool> stopPending{false};
};

}  // namespace kv
