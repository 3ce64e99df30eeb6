#pragma once
// A ClientHost for tests: the test's own thread plays the UI thread and runs
// posted calls when it drains the queue; every request is logged.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "launcher/client/ClientHost.h"
#include "launcher/client/ClientLink.h"
#include "launcher/client/ClientProcess.h"

class FakeClientHost : public ClientHost {
public:
    using Clock = std::chrono::steady_clock;

    // Members are built in declaration order, not in the order of this list, so `process` receives
    // a host whose other members already exist.
    FakeClientHost() : process(*this) {}

    // Runs posted calls on this thread until done() holds or the limit passes.
    bool RunUiUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        // A zero limit makes `end` now, so the loop stops at the first wait that brings no call.
        const auto end = Clock::now() + limit;
        for (;;) {
            if (done()) return true;
            std::function<void()> call;
            {
                std::unique_lock lock(mutex);
                // The wait lasts at most 5 ms, so `done()` is checked again at least that often,
                // even when another thread changes what it tests without posting.
                changed.wait_for(lock, std::chrono::milliseconds(5), [&] { return !queue.empty(); });
                if (!queue.empty()) {
                    call = std::move(queue.front());
                    queue.pop_front();
                }
            }
            // The call runs after the lock is released, since it may post or record, and both take
            // the same non-recursive mutex. The limit is only checked after a wait that brought no
            // call.
            if (call)
                call();
            else if (Clock::now() >= end)
                return done();
        }
    }
    bool Logged(const std::string& call, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        // Entries are matched whole, so the argument must be included: "SetExitCode 3", not
        // "SetExitCode".
        return RunUiUntil([&] { return Count(call) > 0; }, limit);
    }
    void RunUi() {
        // Runs what is queued and anything those calls post. It returns once the queue is empty,
        // or after the first 5 ms wait that finds nothing.
        RunUiUntil([&] { std::lock_guard lock(mutex); return queue.empty(); }, std::chrono::milliseconds(0));
    }

    // Calls of the given name in the log (guarded by the host's mutex).
    int Count(const std::string& call) {
        std::lock_guard lock(mutex);
        int n = 0;
        // Adds 1 for each equal entry, since `bool` converts to 0 or 1.
        for (const std::string& entry : log) n += entry == call;
        return n;
    }
    std::vector<std::string> Log() {
        std::lock_guard lock(mutex);
        return log;
    }
    void Record(const std::string& entry) {
        {
            std::lock_guard lock(mutex);
            log.push_back(entry);
        }
        // The wait in `RunUiUntil` tests only the queue, so a new entry is seen at the next 5 ms
        // timeout, not through this notification.
        changed.notify_all();
    }

    // --- ClientHost ---
    void PostToUi(std::function<void()> call) override {
        {
            std::lock_guard lock(mutex);
            queue.push_back(std::move(call));
        }
        changed.notify_all();
    }
    // Compares against the id captured when the host was built.
    bool IsUiThread() override { return std::this_thread::get_id() == uiThread; }
    std::int64_t NowMs() override {
        // -1 means not fixed; for example, with `fixedNow` set to 1500 every call returns 1500.
        // Otherwise the time counts in milliseconds from `start`, so it begins near 0.
        if (fixedNow >= 0) return fixedNow;
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    }
    ClientProcess& Process() override { return process; }
    // Atomic, so a test can set or clear the link while other threads read it.
    ClientLink* Link() override { return link.load(); }
    bool StartedBySteam() override { return steam; }
    std::optional<std::string> GetPreference(const std::string& key) override {
        std::lock_guard lock(mutex);
        const auto found = preferences.find(key);
        if (found == preferences.end()) return std::nullopt;
        return found->second;
    }
    void SetPreference(const std::string& key, const std::string& value) override {
        std::lock_guard lock(mutex);
        preferences[key] = value;
    }
    std::string DefaultCacheFolder() override { return "/home/p/.local/share/Corvell/cache"; }
    std::string DefaultUserFolder() override { return "/home/p/.config/Corvell/user"; }
    std::string WindowTitle() override { return windowTitle; }
    std::string ConfigString(const std::string& key) override {
        std::lock_guard lock(mutex);
        const auto found = config.find(key);
        return found == config.end() ? "" : found->second;
    }
    long long ConfigInt(const std::string& key, long long fallback) override {
        const std::string value = ConfigString(key);
        // A missing or empty value gives `fallback`; "42" gives 42. Text that `std::stoll` cannot
        // parse throws `std::invalid_argument`.
        return value.empty() ? fallback : std::stoll(value);
    }
    std::string ConfigMessage(const std::string& key) override {
        const std::string value = ConfigString(key);
        // An unset message comes back as its own key, so a logged text shows which key was asked
        // for.
        return value.empty() ? key : value;
    }
    std::array<std::string, 4> MenuTexts() override {
        return {"Options", "Quit", "Terms and Conditions", "Privacy Policy"};
    }
    std::vector<std::uint8_t> LoadClientPosition() override {
        std::lock_guard lock(mutex);
        return clientPosition;
    }
    void StoreClientPosition(const std::vector<std::uint8_t>& record) override {
        {
            std::lock_guard lock(mutex);
            clientPosition = record;
        }
        // Recorded after the lock is released, because `Record` locks the same mutex.
        Record("StoreClientPosition");
    }
    bool SettingExists(const std::string& path) override {
        std::lock_guard lock(mutex);
        return settings.count(path) > 0;
    }
    std::optional<long long> ReadSettingInt(const std::string& path) override {
        std::lock_guard lock(mutex);
        const auto found = settings.find(path);
        if (found == settings.end()) return std::nullopt;
        return found->second;
    }
    void RaiseFatalError(const std::string& key, unsigned code) override {
        Record("Fatal " + key + " " + std::to_string(code));
    }
    void ExitLauncher() override { Record("ExitLauncher"); }
    void SetExitCode(int code) override {
        // Atomic, so the test thread can read it while another thread sets it.
        exitCode = code;
        Record("SetExitCode " + std::to_string(code));
    }
    void ShowError(const std::string& text) override { Record("ShowError " + text); }
    void ShowGraphicsPrompt(bool afterClient) override {
        Record(std::string("ShowGraphicsPrompt ") + (afterClient ? "true" : "false"));
    }
    void ShowOptionsDialog() override { Record("ShowOptionsDialog"); }
    void SetDialogAnchor(int x, int y) override {
        Record("SetDialogAnchor " + std::to_string(x) + " " + std::to_string(y));
    }
    void OpenUrl(const std::string& url) override { Record("OpenUrl " + url); }
    void HideLauncherWindow() override { Record("HideLauncherWindow"); }
    void SetLauncherProgress(int numerator, int denominator) override {
        Record("SetLauncherProgress " + std::to_string(numerator) + "/" + std::to_string(denominator));
    }
    void ShowLauncherMessage(const std::string& text) override { Record("ShowLauncherMessage " + text); }
    void CloseLauncherWindow() override { Record("CloseLauncherWindow"); }
    bool ConfirmQuitDialogOpen() override { return confirmDialogOpen; }
    void OpenConfirmQuitDialog() override {
        // Stays true until a test resets it, so further `ConfirmQuitDialogOpen` checks see an open
        // dialog.
        confirmDialogOpen = true;
        Record("OpenConfirmQuitDialog");
    }
    void BeginFileMoves() override { Record("BeginFileMoves"); }
    void QueueFileMove(const std::string& source, const std::string& target) override {
        Record("QueueFileMove " + source + " -> " + target);
    }
    void OnFileMoveResult(int runtimeError, int windowsError, const std::string& source,
                          const std::string& target) override {
        Record("OnFileMoveResult " + std::to_string(runtimeError) + " " + std::to_string(windowsError) + " " +
               source + " -> " + target);
    }
    void EndFileMoves() override { Record("EndFileMoves"); }
    bool FileMovesRunning() override { return fileMovesRunning; }

    // --- what tests set ---
    std::mutex mutex;
    // Notified by both posts and records.
    std::condition_variable changed;
    std::deque<std::function<void()>> queue;
    std::vector<std::string> log;
    std::map<std::string, std::string> preferences;
    std::map<std::string, std::string> config;
    std::map<std::string, long long> settings;
    std::vector<std::uint8_t> clientPosition;
    std::string windowTitle = "Kelvane";
    // -1 means the live clock; any value of 0 or more freezes `NowMs` at that value.
    std::atomic<std::int64_t> fixedNow{-1};
    std::atomic<int> exitCode{0};
    bool steam = false;
    bool confirmDialogOpen = false;
    bool fileMovesRunning = false;
    std::atomic<ClientLink*> link{nullptr};
    const std::thread::id uiThread = std::this_thread::get_id();
    // Starting point that makes `NowMs` count from the host's construction.
    const Clock::time_point start = Clock::now();
    ClientProcess process;  // last: it may call back into the host while it goes
};
