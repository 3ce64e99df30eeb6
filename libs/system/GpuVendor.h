#pragma once
#include <cstdint>

namespace kv {

// The graphics vendors the launcher tells apart. The value is the vendor
// number the configuration's driver page address is filled with.
enum class GpuVendor : int32_t {
    Other = -1,  // any other vendor, or no adapter
    Amd = 0,
    Intel = 1,
    Nvidia = 2,
};

inline constexpr int32_t ToNumber(GpuVendor vendor) {
    return static_cast<int32_t>(vendor);
}

}  // namespace kv
