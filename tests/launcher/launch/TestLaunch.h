#pragma once
// A launch task with the shared fake of each service it reaches, all logging
// into one CallLog, beside the real configuration and preferences stores and
// the real self-update.
#include "launcher/config/ConfigDocument.h"
#include "launcher/launch/LauncherTask.h"
#include "launcher/settings/PreferencesStore.h"
#include "launcher/update/LauncherUpdate.h"
#include "launcher/update/UpdateAnswer.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/FakeClientLink.h"
#include "support/fakes/FixedGraphics.h"
#include "support/fakes/InstantClientFiles.h"
#include "support/fakes/RecordingClientStarter.h"
#include "support/fakes/RecordingDialogs.h"
#include "support/fakes/RecordingExit.h"
#include "support/fakes/RecordingFatalErrors.h"
#include "support/fakes/RecordingStatus.h"

#include <chrono>
#include <memory>
#include <string>

namespace kv {

// Tests start the state machine in the state they examine.
class LauncherTaskTestAccess {
public:
    static void SetState(LauncherTask& task, LaunchState state) { task.launchState = state; }
};

// The task is made on first use, with the settings the test has filled by then.
class TestLaunch {
public:
    explicit TestLaunch(const std::string& home)
        : cacheFolder(home + "/cache"), userFolder(home + "/user"), preferences(home + "/preferences.cfg") {
        settings.defaultCacheFolder = cacheFolder;
        settings.defaultUserFolder = userFolder;
        updateSettings.defaultCacheFolder = cacheFolder;
        instantFiles.installFolder = cacheFolder + "/install";
    }
    ~TestLaunch() {
        if (task)
            task->Stop();
    }

    // Waits until the launch raised a fatal error, started the client or ended the launcher.
    bool WaitForEnd(std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        return log.WaitUntil([this] { return fatalErrors.Count() > 0 || starter.Started() || exit.ExitCalls() > 0; },
                             timeout);
    }

    LauncherTask& Task() {
        if (!task)
            task = std::make_unique<LauncherTask>(settings, LaunchServices{config, config.View(), preferences, window,
                                                                           graphics, fatalErrors, exit, starter, link,
                                                                           *clientFiles, update});
        return *task;
    }

    // The task as the fatal-error sink of a part made before the task.
    class TaskErrors : public FatalErrorSink {
    public:
        explicit TaskErrors(TestLaunch& launch) : launch(launch) {}
        void Raise(const PendingError& error) override { launch.Task().Raise(error); }

    private:
        TestLaunch& launch;
    };

    const std::string cacheFolder;
    const std::string userFolder;
    LaunchSettings settings;
    UpdateSettings updateSettings;
    CallLog log;
    ConfigDocument config;
    PreferencesStore preferences;
    RecordingStatus window{log};
    FixedGraphics graphics;
    RecordingFatalErrors fatalErrors{log};
    RecordingExit exit{log};
    RecordingClientStarter starter{log};
    FakeClientLink link;  // no client: nothing requested, nothing reported
    RecordingDialogs dialogs{log};
    InstantClientFiles instantFiles;
    ClientFileDownloads* clientFiles = &instantFiles;  // a test may hand the real ones
    TaskErrors taskErrors{*this};
    UpdateAnswer updateAnswer;  // where the update dialog answers
    LauncherUpdate update{updateSettings,
                          UpdateServices{config.View(), preferences, window, dialogs, exit, updateAnswer}};

private:
    std::unique_ptr<LauncherTask> task;
};

}  // namespace kv
