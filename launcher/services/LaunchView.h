#pragma once
#include <cstdint>

// The launch as the windows see it, from any thread.
class LaunchView {
public:
    virtual ~LaunchView() = default;
    // The launch's requested state while one is pending, else its state.
    virtual int32_t State() const = 0;
    // The launch has been asked for its final state (a stop or a fatal error).
    virtual bool StopPending() const = 0;
};
