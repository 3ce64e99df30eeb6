#pragma once
#include "launcher/services/GraphicsMode.h"

namespace kv {

// The graphics check and the mode the launch uses, from any thread.
class GraphicsModeSource {
public:
    virtual ~GraphicsModeSource() = default;
    // The recommended mode for this machine (described once): normal,
    // compatibility, or unusable after raising the fatal error.
    virtual GraphicsMode CheckGpu() = 0;
    // The player's forced mode while the adapter and driver are the ones it
    // was chosen for, else the recommendation.
    virtual GraphicsMode GetGraphicsMode() = 0;
    // The launcher is ending: a check still waiting for the machine's
    // description gives up at once and answers unusable, raising nothing.
    virtual void StopChecking() = 0;
};

}  // namespace kv
