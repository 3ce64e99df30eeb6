/*
 * Calls tick on a thread of its own every kPeriodMs, until the tick returns false or the
 * destructor sets stopping and wakes the wait early.
 */
#include "launcher/client/ClientKillTimer.h"
#include "libs/platform/AlternateSignalStack.h"

#include <chrono>

namespace kv {

ClientKillTimer::ClientKillTimer(std::function<bool()> tick) : tick(std::move(tick)) {
    thread = std::thread(&ClientKillTimer::Run, this);
}

ClientKillTimer::~ClientKillTimer() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    if (thread.joinable())
        thread.join();
}

void ClientKillTimer::Run() {
    AlternateSignalStack crashStack;
    std::unique_lock lock(mutex);
    while (!wake.wait_for(lock, std::chrono::milliseconds(kPeriodMs), [&] { return stopping; })) {
        // Unlocked while tick runs, so the destructor can set stopping meanwhile; the loop sees it
        // at the next wait.
        lock.unlock();
        const bool goOn = tick();
        lock.lock();
        if (!goOn)
            return;
    }
}

}  // namespace kv
