#pragma once

namespace kv {

// An eventfd that blocked waits poll next to their descriptor: once signalled
// it stays readable, so every wait on it ends at once.
class WakeEvent {
public:
    WakeEvent();
    ~WakeEvent();
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;

    int Descriptor() const { return fd; }
    void Signal();
    // Waits until the event is signalled, at most milliseconds (-1: no limit);
    // true when it is signalled.
    bool Wait(int milliseconds) const;

private:
    int fd;
};

}  // namespace kv
