/*
 * Sleeps, first running an installed message pump when called on the main thread.
 */
#include "libs/threads/SleepPumpingMessages.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "libs/threads/ThreadRecord.h"

namespace kv {

namespace {
// Atomic, so installing it from one thread and reading it here need no lock.
std::atomic<MessagePump> installedPump{nullptr};
}

void SetMessagePump(MessagePump pump) {
    installedPump.store(pump);
}

void SleepPumpingMessages(int32_t milliseconds) {
    if (IsMainThread()) {
        if (MessagePump pump = installedPump.load())
            pump();
    }
    if (milliseconds <= 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace kv
