#pragma once
#include <array>
#include <cstdint>

namespace kv {

// A stack of at most 16 entries held in place; while empty, its default value
// stands as its top.
template <typename T>
class BoundedStack {
public:
    static constexpr uint32_t kCapacity = 16;

    constexpr explicit BoundedStack(T defaultValue) : defaultValue(defaultValue) {}

    T Top() const { return depth ? entries[depth - 1] : defaultValue; }
    uint32_t Depth() const { return depth; }
    // False, and nothing pushed, when the stack is full.
    bool Push(T value) {
        if (depth == kCapacity)
            return false;
        entries[depth++] = value;
        return true;
    }
    // False when the stack is empty.
    bool Pop() {
        if (depth == 0)
            return false;
        --depth;
        return true;
    }

private:
    std::array<T, kCapacity> entries{};
    uint32_t depth = 0;
    T defaultValue;
};

}  // namespace kv
