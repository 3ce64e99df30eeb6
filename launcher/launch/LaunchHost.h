#pragma once
#include "libs/files/ErrorPair.h"
#include "libs/text/CommandLineSplit.h"

#include <cstdint>
#include <string>

// What the launch state machine asks of the application around it. The
// launcher application implements it; tests drive the state machine through a
// host of their own, with the real HTTP requests, files and servers beneath.
// Every operation may be called from the "Download" thread.
class LaunchHost {
public:
    virtual ~LaunchHost() = default;

    // The launcher window: the launch runs only while it exists.
    virtual bool LauncherWindowExists() const = 0;
    virtual void SetStatusText(const std::string& text) = 0;
    virtual void SetStatusKey(const std::string& key) = 0;
    virtual void SetProgress(int64_t done, int64_t total) = 0;

    // A built-in text (by number) in the player's language.
    virtual std::string BuiltinText(int index) const = 0;

    // The configuration URI from the arguments or the built-in default.
    virtual std::string ConfigUri() const = 0;
    virtual bool StartedBySteam() const = 0;

    // The player's preferences.
    virtual void LoadPreferences() = 0;
    virtual bool GetPreference(const std::string& name, std::string& value) const = 0;
    virtual void SetPreference(const std::string& name, const std::string& value) = 0;
    // The default cache and user folders (computed on first use).
    virtual std::string DefaultCacheFolder() = 0;
    virtual std::string DefaultUserFolder() = 0;

    // 1 normal, 2 compatibility, 99 no usable adapter (fatal 15 already raised).
    virtual uint32_t GetGraphicsMode() = 0;

    // Records a fatal error and shows it on the UI thread; the launcher then ends
    // with code as its exit code. The task has asked for state 17 before.
    virtual void SetFatalError(const std::string& message, uint32_t code, int32_t subCode,
                               const ErrorPair& pair, const std::string& path) = 0;
    virtual void ExitLauncher() = 0;
    virtual void SetExitCode(int32_t code) = 0;

    // The game client: true when the player asked to quit before it started;
    // otherwise starts it with an argument vector and answers 0 on success.
    virtual bool ClientCloseRequested() const = 0;
    virtual int32_t LaunchClient(const std::string& executable, const ArgumentList& arguments,
                                 const std::string& commandLine) = 0;

    // Opens the update dialog on the UI thread; its answer comes back through
    // LauncherTask::AnswerUpdate. False when this build has no self-update: the
    // launch then goes on with the current launcher.
    virtual bool ShowUpdateDialog() = 0;

    // Starts the client-file downloads (state 7) and reports their progress
    // and end (state 8, the thread's end).
    virtual void StartClientDownloads() = 0;
    virtual bool AllDownloadsDone() const = 0;
    virtual void DownloadProgress(uint64_t& done, uint64_t& total) const = 0;

    // Another launcher runs beside this one (it may be writing files we share).
    virtual bool OtherLauncherRunning() const { return false; }
};
