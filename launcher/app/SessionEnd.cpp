#include "launcher/app/SessionEnd.h"

#include "libs/platform/AlternateSignalStack.h"
#include "libs/platform/SessionSignals.h"
#include "libs/threads/SteadyClock.h"
#include "libs/threads/ThreadRecord.h"

#include <chrono>

namespace kv {

namespace {

// How often a stalled end is looked for once the first signal has come.
constexpr int kCheckMs = 200;

}  // namespace

SessionEnd::SessionEnd(Services services) : services(std::move(services)) {}

SessionEnd::~SessionEnd() {
    Stop();
}

void SessionEnd::Start() {
    if (thread.joinable() || !SessionSignals::Install())
        return;
    thread = std::thread(&SessionEnd::Run, this);
}

void SessionEnd::Progress() {
    lastProgress = SteadyMilliseconds();
}

void SessionEnd::Stop() {
    {
        std::lock_guard lock(storeMutex);
        stopping = true;  // the UI thread no longer serves a store request
    }
    storeChanged.notify_all();
    stop.Signal();
    if (thread.joinable())
        thread.join();
}

void SessionEnd::Run() {
    AlternateSignalStack crashStack;
    SetCurrentThreadName("SessionEnd");
    int first = 0;
    for (;;) {
        const int signal = SessionSignals::Wait(stop.Descriptor(), first == 0 ? -1 : kCheckMs);
        if (signal < 0)
            return;
        if (signal > 0 && first != 0)
            EndAtOnce(signal);
        if (signal > 0) {
            first = signal;
            Progress();
            requested = true;
            calls.Post(services.closePath);
        } else if (SteadyMilliseconds() - lastProgress.load() > kStallMs) {
            EndAtOnce(first);
        }
    }
}

void SessionEnd::EndAtOnce(int signal) {
    HaveSettingsStored();
    if (services.beforeEndingAtOnce)
        services.beforeEndingAtOnce();
    SessionSignals::EndProcess(signal);
}

void SessionEnd::HaveSettingsStored() {
    if (!services.storeSettings)
        return;
    {
        std::lock_guard lock(storeMutex);
        storeWanted = true;
        storesBeforeRequest = storesBegun;
    }
    calls.Post([this] { ServeStoreRequest(); });
    std::unique_lock lock(storeMutex);
    // A store begun after the request holds everything the client sent.
    storeChanged.wait_for(lock, std::chrono::milliseconds(kStoreMs),
                          [this] { return storesEnded > storesBeforeRequest || stopping; });
    // The UI thread may be inside a store of its own (the end's), or inside
    // the one asked for, late: it is let finish.
    storeChanged.wait_for(lock, std::chrono::milliseconds(kStoreMs),
                          [this] { return storesEnded == storesBegun || stopping; });
}

void SessionEnd::ServeStoreRequest() {
    {
        std::lock_guard lock(storeMutex);
        if (!storeWanted || storesEnded > storesBeforeRequest)
            return;
    }
    StoreSettings();
}

void SessionEnd::StoreSettings() {
    if (!services.storeSettings)
        return;
    {
        std::lock_guard lock(storeMutex);
        ++storesBegun;
    }
    services.storeSettings();
    {
        std::lock_guard lock(storeMutex);
        ++storesEnded;
    }
    storeChanged.notify_all();
}

}  // namespace kv
