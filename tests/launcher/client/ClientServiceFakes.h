#pragma once
// Fakes of the services around the client link and process, one service each.
// They record what they are asked in one CallLog ("Service.Member arguments"),
// so a test sees the order of calls across services. The test's own thread
// plays the UI thread and runs posted calls when it pumps.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "launcher/client/ClientLink.h"
#include "launcher/client/ClientProcess.h"
#include "launcher/config/ConfigDocument.h"
#include "launcher/services/Browser.h"
#include "launcher/services/ClientPositionStore.h"
#include "launcher/services/FatalErrorSink.h"
#include "launcher/services/FileMoveEvents.h"
#include "launcher/services/LauncherExit.h"
#include "launcher/services/LauncherStatus.h"
#include "launcher/services/PlayerDialogs.h"
#include "launcher/services/RunningClient.h"
#include "launcher/services/UiThread.h"
#include "launcher/settings/PreferencesStore.h"
#include "libs/threads/SteadyClock.h"
#include "support/TempDir.h"

namespace kv {

// What the fakes were asked, in order; any thread.
class CallLog {
public:
    void Record(std::string entry) {
        std::lock_guard lock(mutex);
        entries.push_back(std::move(entry));
    }
    int Count(const std::string& entry) const {
        std::lock_guard lock(mutex);
        int n = 0;
        for (const std::string& e : entries)
            n += e == entry;
        return n;
    }
    std::vector<std::string> Entries() const {
        std::lock_guard lock(mutex);
        return entries;
    }
    void Clear() {
        std::lock_guard lock(mutex);
        entries.clear();
    }

private:
    mutable std::mutex mutex;
    std::vector<std::string> entries;
};

// The thread that made it is the UI thread; posted calls wait until it runs them.
class QueuedUiThread : public UiThread {
public:
    void Post(std::function<void()> call) override {
        {
            std::lock_guard lock(mutex);
            queue.push_back(std::move(call));
        }
        posted.notify_all();
    }
    bool IsCurrent() const override { return std::this_thread::get_id() == owner; }

    // Runs posted calls until done() holds or the limit passes; done()'s last answer.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (done())
                return true;
            if (std::function<void()> call = Next())
                call();
            else if (std::chrono::steady_clock::now() >= end)
                return done();
        }
    }
    // Calls posted and not yet run.
    size_t Pending() {
        std::lock_guard lock(mutex);
        return queue.size();
    }
    // Runs the calls posted so far and those they post.
    void RunPending() {
        RunUntil(
            [&] {
                std::lock_guard lock(mutex);
                return queue.empty();
            },
            std::chrono::milliseconds(0));
    }

private:
    // The next posted call, waiting a little for one; empty when none came.
    std::function<void()> Next() {
        std::unique_lock lock(mutex);
        posted.wait_for(lock, std::chrono::milliseconds(5), [&] { return !queue.empty(); });
        if (queue.empty())
            return {};
        std::function<void()> call = std::move(queue.front());
        queue.pop_front();
        return call;
    }

    std::mutex mutex;
    std::condition_variable posted;
    std::deque<std::function<void()>> queue;
    const std::thread::id owner = std::this_thread::get_id();
};

// What every recording fake holds.
class Recording {
public:
    explicit Recording(CallLog& log) : log(log) {}

protected:
    CallLog& log;
};

class RecordingFatalErrors : public FatalErrorSink, private Recording {
public:
    using Recording::Recording;
    void Raise(const PendingError& error) override {
        log.Record("Fatal.Raise " + std::to_string(ToExitCode(error.fatalCode)) + " " + std::to_string(error.subCode) +
                   " " + error.messageKey);
    }
};

class RecordingWindow : public LauncherStatus, private Recording {
public:
    using Recording::Recording;
    bool WindowExists() const override { return true; }
    void SetStatusText(const std::string& text) override { log.Record("Window.SetStatusText " + text); }
    void SetStatusKey(const std::string& key) override { log.Record("Window.SetStatusKey " + key); }
    void SetProgress(int64_t done, int64_t total) override {
        log.Record("Window.SetProgress " + std::to_string(done) + "/" + std::to_string(total));
    }
    void Show(bool show) override { log.Record(std::string("Window.Show ") + (show ? "true" : "false")); }
    void Close() override { log.Record("Window.Close"); }
};

class RecordingExit : public LauncherExit, private Recording {
public:
    using Recording::Recording;
    void Exit() override { log.Record("Exit.Exit"); }
    void SetExitCode(int32_t code) override {
        exitCode = code;
        log.Record("Exit.SetExitCode " + std::to_string(code));
    }

    std::atomic<int32_t> exitCode{0};
};

class RecordingDialogs : public PlayerDialogs, private Recording {
public:
    using Recording::Recording;
    void ShowError(const std::string& text) override { log.Record("Dialogs.ShowError " + text); }
    void ShowInfo(const std::string& key) override { log.Record("Dialogs.ShowInfo " + key); }
    void ShowGraphicsPrompt(bool afterClient) override {
        log.Record(std::string("Dialogs.ShowGraphicsPrompt ") + (afterClient ? "true" : "false"));
    }
    void ShowOptions() override { log.Record("Dialogs.ShowOptions"); }
    void ShowConfirmQuit() override { log.Record("Dialogs.ShowConfirmQuit"); }
    bool ShowUpdate() override {
        log.Record("Dialogs.ShowUpdate");
        return false;
    }
    void SetAnchor(int x, int y) override {
        log.Record("Dialogs.SetAnchor " + std::to_string(x) + " " + std::to_string(y));
    }
};

class RecordingBrowser : public Browser, private Recording {
public:
    using Recording::Recording;
    void Open(const std::string& url) override { log.Record("Browser.Open " + url); }
};

class RecordingFileMoves : public FileMoveEvents, private Recording {
public:
    using Recording::Recording;
    void Begin() override { log.Record("Moves.Begin"); }
    void Queued(const std::string& source, const std::string& target) override {
        log.Record("Moves.Queued " + source + " -> " + target);
    }
    void Result(int runtimeError, int windowsError, const std::string& source, const std::string& target) override {
        log.Record("Moves.Result " + std::to_string(runtimeError) + " " + std::to_string(windowsError) + " " + source +
                   " -> " + target);
    }
    void End() override { log.Record("Moves.End"); }
    bool Running() const override { return running; }
    // Kept apart from the log, whose order other tests compare whole.
    void FoldersGiven(const std::string& cacheFolder, const std::string& userFolder) override {
        foldersGiven.push_back(cacheFolder + " " + userFolder);
    }

    std::atomic<bool> running{false};
    std::vector<std::string> foldersGiven;  // UI thread
};

// The window record kept in memory (UI thread).
class MemoryPositions : public ClientPositionStore {
public:
    std::vector<uint8_t> Load() override { return record; }
    void Store(const std::vector<uint8_t>& stored) override { record = stored; }

    std::vector<uint8_t> record;
};

// The steady clock until a test stops it at a time of its choice.
class TestClock {
public:
    void StopAt(int64_t ms) { stopped = ms; }
    int64_t Now() const {
        const int64_t at = stopped;
        return at >= 0 ? at : SteadyMilliseconds();
    }

private:
    std::atomic<int64_t> stopped{-1};
};

// The parts around a client link and process in a test: the real
// configuration and preferences (in a folder of its own) and the fakes above.
struct ClientTestRig {
    static constexpr const char* kDefaultCacheFolder = "/home/p/.local/share/Corvell/cache";
    static constexpr const char* kDefaultUserFolder = "/home/p/.config/Corvell/user";

    ClientLinkServices LinkServices(RunningClient& client, ClientPositionStore& positions) {
        return {.ui = ui,
                .config = config.View(),
                .preferences = preferences,
                .fatalErrors = fatalErrors,
                .window = window,
                .exit = exit,
                .dialogs = dialogs,
                .browser = browser,
                .fileMoves = fileMoves,
                .positions = positions,
                .client = client,
                .defaultCacheFolder = kDefaultCacheFolder,
                .defaultUserFolder = kDefaultUserFolder,
                .startedBySteam = false,
                .now = [this] { return clock.Now(); }};
    }
    ClientProcessServices ProcessServices(const ClientLinkView& link, bool startedBySteam = false) {
        return {.ui = ui,
                .config = config.View(),
                .preferences = preferences,
                .window = window,
                .exit = exit,
                .dialogs = dialogs,
                .link = link,
                .startedBySteam = startedBySteam,
                .now = [this] { return clock.Now(); }};
    }

    // Runs UI calls until the entry is in the log.
    bool Logged(const std::string& entry, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        return ui.RunUntil([&] { return log.Count(entry) > 0; }, limit);
    }

    TempDir folder;
    CallLog log;
    QueuedUiThread ui;
    ConfigDocument config;
    PreferencesStore preferences{folder / "preferences.cfg"};
    RecordingFatalErrors fatalErrors{log};
    RecordingWindow window{log};
    RecordingExit exit{log};
    RecordingDialogs dialogs{log};
    RecordingBrowser browser{log};
    RecordingFileMoves fileMoves{log};
    TestClock clock;
};

}  // namespace kv
