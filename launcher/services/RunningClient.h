#pragma once

namespace kv {

// The game client as its pipe link sees it: whether one runs, and the kill
// timer that ends a client which does not close when asked. Any thread.
class RunningClient {
public:
    virtual ~RunningClient() = default;
    virtual bool Running() const = 0;
    // Starts the countdown; a second start while one runs changes nothing.
    virtual void StartKillTimer() = 0;
    virtual void StopKillTimer() = 0;
    // The client's RestartKillTimer: the countdown starts over.
    virtual void RestartKillCountdown() = 0;
};

}  // namespace kv
