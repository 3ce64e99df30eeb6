#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "launcher/services/UiThread.h"
#include "libs/platform/WakeEvent.h"

namespace kv {

// The end of the player's session (SIGTERM at a logout, SIGHUP, SIGINT): the
// first such signal takes the launcher's Close path on the UI thread, so what
// the client sent is stored and nothing is left behind. A second one, or an
// end that makes no progress for kStallMs, ends the process at once, once the
// UI thread has stored the settings (or has not within kStoreMs) and no store
// is under way any more (or one still is after kStoreMs more); the client is
// never ended for it. Signals are read on a thread of this object's own
// (the handler only writes to a pipe).
class SessionEnd {
public:
    // An end that shows no progress this long is given up: the session's own
    // manager would not wait much longer. It covers the kill timer's
    // countdown (under 3 s), the launch thread's stop (2 s) and a slow
    // machine's margin.
    static constexpr int64_t kStallMs = 10000;
    // How long an end at once waits for the UI thread to store the settings
    // (a responsive one takes milliseconds), and then for a store under way to
    // end: a file cut off mid-store would hold the old settings at best.
    static constexpr int64_t kStoreMs = 1000;

    struct Services {
        UiThread& ui;
        // UI thread, on the first signal: the Close path.
        std::function<void()> closePath;
        // UI thread, before the process ends at once: writes out the settings
        // (what the client sent), which only the UI thread touches.
        std::function<void()> storeSettings;
        // The signals' thread, right before the process ends at once: removes
        // what must not stay behind and is safe to remove from any thread.
        std::function<void()> beforeEndingAtOnce;
    };

    explicit SessionEnd(Services services);
    ~SessionEnd();
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

    // Catches the signals (a process-wide handler, kept to the end) and starts
    // the thread that reads them. Signals that came earlier are read then.
    void Start();
    // The end moved on (a step done, the client gone); any thread.
    void Progress();
    // A first signal has come (its Close path is posted to the UI thread,
    // where it runs unless the main loop has ended already).
    bool Requested() const { return requested.load(); }
    // UI thread: stores the settings when an end at once waits for that. Runs
    // from a call posted to the UI thread, and is called by whatever keeps the
    // UI thread busy once the main loop has ended.
    void ServeStoreRequest();
    // UI thread: stores the settings; an end at once that comes meanwhile
    // lets the store end first. Every store of the settings goes through here.
    void StoreSettings();
    // Ends the thread; later signals are caught and not acted on.
    void Stop();

private:
    void Run();
    [[noreturn]] void EndAtOnce(int signal);
    // The signals' thread: has the UI thread store the settings and waits for
    // it, at most kStoreMs, then for a store still under way, at most kStoreMs.
    void HaveSettingsStored();

    const Services services;
    UiCalls calls{services.ui};
    WakeEvent stop;
    std::thread thread;
    std::atomic<int64_t> lastProgress{0};
    std::atomic<bool> requested{false};
    std::mutex storeMutex;
    std::condition_variable storeChanged;
    bool storeWanted = false;  // under storeMutex, like the four below
    uint64_t storesBegun = 0;
    uint64_t storesEnded = 0;
    uint64_t storesBeforeRequest = 0;  // the stores begun when the end at once asked for one
    bool stopping = false;
};

}  // namespace kv
