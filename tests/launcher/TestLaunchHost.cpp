/*
 * Fake launcher host that records, for a test, every request the launcher makes: fatal errors, the
 * client launch, progress, preferences, the exit code and update dialogs. One mutex guards all of
 * this state. Getters return copies under that lock, so a test thread can read while the
 * launcher's thread writes. Only SetFatalError, ExitLauncher and LaunchClient notify the condition
 * variable, and those three events are what ends WaitForEnd. StartClientDownloads fetches nothing
 * and moves the task straight to the files-done state.
 */
#include "TestLaunchHost.h"

bool TestLaunchHost::WaitForEnd(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex);
    // The predicate form ignores spurious wakeups and returns true at once if an ending event
    // already happened; false means the timeout passed with none.
    return changed.wait_for(lock, timeout, [this] { return !fatals.empty() || clientStarted || exitRequested; });
}

std::vector<TestLaunchHost::Fatal> TestLaunchHost::Fatals() const
{
    std::lock_guard lock(mutex);
    // A copy is returned so the caller can walk it without holding the lock.
    return fatals;
}

bool TestLaunchHost::ClientStarted() const
{
    std::lock_guard lock(mutex);
    return clientStarted;
}

ArgumentList TestLaunchHost::ClientArguments() const
{
    std::lock_guard lock(mutex);
    return clientArguments;
}

std::string TestLaunchHost::ClientExecutable() const
{
    std::lock_guard lock(mutex);
    return clientExecutable;
}

std::string TestLaunchHost::ClientCommandLine() const
{
    std::lock_guard lock(mutex);
    return clientCommandLine;
}

std::vector<std::pair<int64_t, int64_t>> TestLaunchHost::Progress() const
{
    std::lock_guard lock(mutex);
    return progress;
}

int32_t TestLaunchHost::ExitCode() const
{
    std::lock_guard lock(mutex);
    return exitCode;
}

int TestLaunchHost::UpdateDialogsShown() const
{
    std::lock_guard lock(mutex);
    return updateDialogs;
}

bool TestLaunchHost::ExitRequested() const
{
    std::lock_guard lock(mutex);
    return exitRequested;
}

void TestLaunchHost::SetPreferenceValue(const std::string& name, const std::string& value)
{
    std::lock_guard lock(mutex);
    preferences[name] = value;
}

std::map<std::string, std::string> TestLaunchHost::PreferenceValues() const
{
    std::lock_guard lock(mutex);
    return preferences;
}

void TestLaunchHost::SetProgress(int64_t done, int64_t total)
{
    std::lock_guard lock(mutex);
    // Every report is appended, so a test sees each (done, total) pair in the order it arrived.
    progress.emplace_back(done, total);
}

bool TestLaunchHost::GetPreference(const std::string& name, std::string& value) const
{
    std::lock_guard lock(mutex);
    const auto found = preferences.find(name);
    // An unknown name returns false and leaves value untouched.
    if (found == preferences.end())
        return false;
    value = found->second;
    return true;
}

void TestLaunchHost::SetPreference(const std::string& name, const std::string& value)
{
    // The launcher's writes and the values a test seeds share one map and one lock.
    SetPreferenceValue(name, value);
}

void TestLaunchHost::SetFatalError(const std::string& message, uint32_t code, int32_t subCode,
                                   const ErrorPair& pair, const std::string& path)
{
    {
        std::lock_guard lock(mutex);
        fatals.push_back({message, code, subCode, pair, path});
    }
    // Notifying after the lock is released keeps the woken waiter from blocking at once on the
    // mutex.
    changed.notify_all();
}

void TestLaunchHost::ExitLauncher()
{
    {
        std::lock_guard lock(mutex);
        exitRequested = true;
    }
    changed.notify_all();
}

void TestLaunchHost::SetExitCode(int32_t code)
{
    std::lock_guard lock(mutex);
    // There is no notify here: an exit code alone does not end WaitForEnd.
    exitCode = code;
}

int32_t TestLaunchHost::LaunchClient(const std::string& executable, const ArgumentList& arguments,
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
    // No process is started; the call always reports 0.
    return 0;
}

bool TestLaunchHost::ShowUpdateDialog()
{
    std::lock_guard lock(mutex);
    ++updateDialogs;
    // Each call is counted, and the answer is the fixed offerUpdateDialog value.
    return offerUpdateDialog;
}

void TestLaunchHost::StartClientDownloads()
{
    // task must already be set, since it is dereferenced; the install folder becomes cacheFolder
    // plus "/install".
    task->installFolder = cacheFolder + "/install";
    task->launchState = kStateClientFilesDone;
}
