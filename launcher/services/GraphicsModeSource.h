#pragma once
#include <functional>
#include <optional>

#include "launcher/services/GraphicsMode.h"

namespace kv {

// The graphics check and the mode the launch uses, from any thread.
class GraphicsModeSource {
public:
    virtual ~GraphicsModeSource() = default;
    // The recommended mode for this machine (described once): normal,
    // compatibility, or unusable after raising the fatal error. The first
    // check waits for the machine's description (a graphics probe that may
    // take many seconds), and so does every caller that comes meanwhile.
    virtual GraphicsMode CheckGpu() = 0;
    // The recommendation once a check has given it; none before, and while
    // the first check runs. Never waits.
    virtual std::optional<GraphicsMode> CheckedMode() const = 0;
    // Runs the check, or waits for the one that runs, on a thread of the
    // source's own, and calls done there once it has ended (its result is then
    // CheckedMode, or none when the launcher's end abandoned it). When it has
    // ended already, or the launcher is ending, done is called at once on the
    // caller's thread.
    virtual void CheckInBackground(std::function<void()> done) = 0;
    // The player's forced mode while the adapter and driver are the ones it
    // was chosen for, else the recommendation.
    virtual GraphicsMode GetGraphicsMode() = 0;
    // The launcher is ending: a check still waiting for the machine's
    // description gives up at once and answers unusable, raising nothing;
    // the thread of CheckInBackground has ended when this returns.
    virtual void StopChecking() = 0;
};

}  // namespace kv
