#pragma once
#include <cstdint>

namespace kv {

// The graphics mode the game client runs in, as the graphics check gives it;
// the launch turns Normal into BinaryType::Normal and Compatibility into
// BinaryType::Compatibility.
enum class GraphicsMode : uint32_t {
    Normal = 1,
    Compatibility = 2,
    Unusable = 99,  // no usable graphics adapter: the fatal error has been raised
};

}  // namespace kv
