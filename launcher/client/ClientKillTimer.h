#pragma once
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace kv {

// Calls its tick every 100 ms on a thread of its own until stopped. The
// countdown that decides when the client is ended lives in ClientProcess.
class ClientKillTimer {
public:
    static constexpr int kPeriodMs = 100;

    // tick returns false to end the timer.
    explicit ClientKillTimer(std::function<bool()> tick);
    ~ClientKillTimer();  // stops and joins
    ClientKillTimer(const ClientKillTimer&) = delete;
    ClientKillTimer& operator=(const ClientKillTimer&) = delete;

private:
    void Run();

    std::function<bool()> tick;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::thread thread;
};

}  // namespace kv
