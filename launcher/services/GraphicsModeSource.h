#pragma once
#include <cstdint>

namespace kv {

// Graphics modes; the launch turns Normal into binary type 2 and Compatibility
// into binary type 6.
inline constexpr uint32_t kGraphicsNormal = 1;
inline constexpr uint32_t kGraphicsCompatibility = 2;
inline constexpr uint32_t kGraphicsUnusable = 99;  // the fatal error has been raised

// The graphics check and the mode the launch uses, from any thread.
class GraphicsModeSource {
public:
    virtual ~GraphicsModeSource() = default;
    // The recommended mode for this machine (described once): normal,
    // compatibility, or unusable after raising the fatal error.
    virtual uint32_t CheckGpu() = 0;
    // The player's forced mode while the adapter and driver are the ones it
    // was chosen for, else the recommendation.
    virtual uint32_t GraphicsMode() = 0;
};

}  // namespace kv
