#pragma once
#include <chrono>
#include <cstdint>

namespace kv {

// Milliseconds on the steady clock: for intervals and time-outs only (never
// the time of day, never CPU time).
inline int64_t SteadyMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace kv
