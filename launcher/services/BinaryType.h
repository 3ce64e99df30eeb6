#pragma once
#include <cstdint>

namespace kv {

// The build of the client files the launch asks for, chosen by the graphics
// mode; the value is the one the configuration and file URLs carry.
enum class BinaryType : int32_t {
    None = -1,  // not chosen (no usable graphics adapter)
    Normal = 2,
    Compatibility = 6,
};

inline constexpr int32_t ToNumber(BinaryType type) {
    return static_cast<int32_t>(type);
}

}  // namespace kv
