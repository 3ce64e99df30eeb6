#pragma once
#include <utility>

namespace kv {

// Holds an object that is constant-initialised and never destroyed: the
// allocation context must outlive every exit-time destructor, also those of the
// shared libraries, which run after ours.
template <typename T>
union Permanent {
    template <typename... Args>
    constexpr explicit Permanent(Args&&... args) : value(std::forward<Args>(args)...) {}
    ~Permanent() {}

    T value;
};

}  // namespace kv
