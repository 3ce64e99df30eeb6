#pragma once
#include <atomic>
#include <functional>

#include "launcher/services/GraphicsModeSource.h"

namespace kv {

// The same graphics mode for the recommendation and the mode used, as the test
// sets it; known from the start.
class FixedGraphics : public GraphicsModeSource {
public:
    GraphicsMode CheckGpu() override {
        if (onCheck)
            onCheck();
        return mode;
    }
    std::optional<GraphicsMode> CheckedMode() const override { return mode.load(); }
    void CheckInBackground(std::function<void()> done) override { done(); }
    GraphicsMode GetGraphicsMode() override { return CheckGpu(); }
    void StopChecking() override {}

    std::atomic<GraphicsMode> mode{GraphicsMode::Normal};
    // What the real check leaves behind that the test relies on (the machine
    // described, say); runs at every check.
    std::function<void()> onCheck;
};

}  // namespace kv
