/*
 * Implements LaunchHost in memory so a LauncherTask can run without the application or its
 * windows. Most overrides either return a fixed or test-set value or record the call under one
 * mutex. Fatal errors, client starts and exit requests also notify a condition variable.
 * WaitForEnd blocks on it until one of those three has happened, letting the test thread wait
 * while the task runs on its own thread. The public settings fields are read by the overrides
 * without locking, so tests fill them before the task starts.
 */
#pragma once
#include "launcher/launch/LaunchHost.h"
#include "launcher/launch/LauncherTask.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// A launch host for driving LauncherTask without the application and its
// windows: it records what the task asks for, and lets a test wait for the
// launch's end (a fatal error or the client's start).
class TestLaunchHost : public LaunchHost {
public:
    struct Fatal {
        std::string message;
        uint32_t code = 0;
        int32_t subCode = 0;
        ErrorPair pair;
        std::string path;
    };

    // Not owned. StartClientDownloads dereferences it, so a test whose launch reaches the
    // client-file states must set it first.
    LauncherTask* task = nullptr;  // the task to move on in the client-file states
    std::string configUri;
    bool steam = false;
    uint32_t graphicsMode = 1;
    std::string cacheFolder;
    std::string userFolder;
    // ShowUpdateDialog counts every call and returns this value each time.
    bool offerUpdateDialog = false;

    // Waits until the launch raised a fatal error or started the client.
    bool WaitForEnd(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Every accessor returns a copy made under the lock, so the test thread can read while the
    // task's thread is still writing.
    std::vector<Fatal> Fatals() const;
    bool ClientStarted() const;
    ArgumentList ClientArguments() const;
    std::string ClientExecutable() const;
    std::string ClientCommandLine() const;
    std::vector<std::pair<int64_t, int64_t>> Progress() const;
    int32_t ExitCode() const;
    int UpdateDialogsShown() const;
    bool ExitRequested() const;

    void SetPreferenceValue(const std::string& name, const std::string& value);
    std::map<std::string, std::string> PreferenceValues() const;

    bool LauncherWindowExists() const override { return true; }
    void SetStatusText(const std::string&) override {}
    void SetStatusKey(const std::string&) override {}
    void SetProgress(int64_t done, int64_t total) override;
    // Index 7, for example, gives "text7", so tests can tell which built-in text the task picked.
    std::string BuiltinText(int index) const override { return "text" + std::to_string(index); }
    std::string ConfigUri() const override { return configUri; }
    bool StartedBySteam() const override { return steam; }
    void LoadPreferences() override {}
    bool GetPreference(const std::string& name, std::string& value) const override;
    void SetPreference(const std::string& name, const std::string& value) override;
    std::string DefaultCacheFolder() override { return cacheFolder; }
    std::string DefaultUserFolder() override { return userFolder; }
    uint32_t GetGraphicsMode() override { return graphicsMode; }
    void SetFatalError(const std::string& message, uint32_t code, int32_t subCode, const ErrorPair& pair,
                       const std::string& path) override;
    void ExitLauncher() override;
    void SetExitCode(int32_t code) override;
    bool ClientCloseRequested() const override { return false; }
    int32_t LaunchClient(const std::string& executable, const ArgumentList& arguments,
                         const std::string& commandLine) override;
    bool ShowUpdateDialog() override;
    void StartClientDownloads() override;
    // Downloads are always reported done, with zero of zero bytes.
    bool AllDownloadsDone() const override { return true; }
    void DownloadProgress(uint64_t& done, uint64_t& total) const override { done = total = 0; }

private:
    // Declared mutable so the const accessors can lock it.
    mutable std::mutex mutex;
    // Notified only by SetFatalError, ExitLauncher and LaunchClient, the three events WaitForEnd
    // looks for. Progress and preference changes wake no one.
    std::condition_variable changed;
    std::vector<Fatal> fatals;
    bool clientStarted = false;
    bool exitRequested = false;
    std::string clientExecutable;
    ArgumentList clientArguments;
    std::string clientCommandLine;
    std::vector<std::pair<int64_t, int64_t>> progress;
    std::map<std::string, std::string> preferences;
    int32_t exitCode = 0;
    int updateDialogs = 0;
};

inline bool TestLaunchHost::WaitForEnd(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex);
    // The predicate is checked before waiting and after every wake-up. An event recorded before
    // the call returns true at once, and false means the timeout passed with none of the three
    // events.
    return changed.wait_for(lock, timeout, [this] { return !fatals.empty() || clientStarted || exitRequested; });
}

inline std::vector<TestLaunchHost::Fatal> TestLaunchHost::Fatals() const
{
    std::lock_guard lock(mutex);
    return fatals;
}

inline bool TestLaunchHost::ClientStarted() const
{
    std::lock_guard lock(mutex);
    return clientStarted;
}

inline ArgumentList TestLaunchHost::ClientArguments() const
{
    std::lock_guard lock(mutex);
    return clientArguments;
}

inline std::string TestLaunchHost::ClientExecutable() const
{
    std::lock_guard lock(mutex);
    return clientExecutable;
}

inline std::string TestLaunchHost::ClientCommandLine() const
{
    std::lock_guard lock(mutex);
    return clientCommandLine;
}

inline std::vector<std::pair<int64_t, int64_t>> TestLaunchHost::Progress() const
{
    std::lock_guard lock(mutex);
    return progress;
}

inline int32_t TestLaunchHost::ExitCode() const
{
    std::lock_guard lock(mutex);
    return exitCode;
}

inline int TestLaunchHost::UpdateDialogsShown() const
{
    std::lock_guard lock(mutex);
    return updateDialogs;
}

inline bool TestLaunchHost::ExitRequested() const
{
    std::lock_guard lock(mutex);
    return exitRequested;
}

inline void TestLaunchHost::SetPreferenceValue(const std::string& name, const std::string& value)
{
    std::lock_guard lock(mutex);
    preferences[name] = value;
}

inline std::map<std::string, std::string> TestLaunchHost::PreferenceValues() const
{
    std::lock_guard lock(mutex);
    return preferences;
}

inline void TestLaunchHost::SetProgress(int64_t done, int64_t total)
{
    std::lock_guard lock(mutex);
    progress.emplace_back(done, total);
}

inline bool TestLaunchHost::GetPreference(const std::string& name, std::string& value) const
{
    std::lock_guard lock(mutex);
    const auto found = preferences.find(name);
    // An unknown name returns false and leaves value untouched.
    if (found == preferences.end())
        return false;
    value = found->second;
    return true;
}

inline void TestLaunchHost::SetPreference(const std::string& name, const std::string& value)
{
    // Task writes and test writes share one map and one lock, so a later GetPreference or
    // PreferenceValues sees either.
    SetPreferenceValue(name, value);
}

inline void TestLaunchHost::SetFatalError(const std::string& message, uint32_t code, int32_t subCode,
                                   const ErrorPair& pair, const std::string& path)
{
    {
        std::lock_guard lock(mutex);
        fatals.push_back({message, code, subCode, pair, path});
    }
    // Notifying after the lock is released spares the woken waiter from blocking on the mutex
    // straight away.
    changed.notify_all();
}

inline void TestLaunchHost::ExitLauncher()
{
    {
        std::lock_guard lock(mutex);
        exitRequested = true;
    }
    changed.notify_all();
}

inline void TestLaunchHost::SetExitCode(int32_t code)
{
    std::lock_guard lock(mutex);
    exitCode = code;
}

inline int32_t TestLaunchHost::LaunchClient(const std::string& executable, const ArgumentList& arguments,
                                     const std::string& commandLine)
{
    {
        std::lock_guard lock(mutex);
        clientStarted = true;
        clientExecutable = executable;
        clientArguments = arguments;
        clientCommandLine = commandLine;
    }
    changed.notify_all();
    return 0;
}

inline bool TestLaunchHost::ShowUpdateDialog()
{
    std::lock_guard lock(mutex);
    ++updateDialogs;
    return offerUpdateDialog;
}

inline void TestLaunchHost::StartClientDownloads()
{
    // Stands in for downloading by writing the task's fields directly. With cacheFolder "/h/cache"
    // the install folder becomes "/h/cache/install", and the task jumps to kStateClientFilesDone.
    task->installFolder = cacheFolder + "/install";
    task->launchState = kStateClientFilesDone;
}
