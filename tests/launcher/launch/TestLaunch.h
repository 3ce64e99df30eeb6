#pragma once
// A launch task with a small fake for each service it reaches, all recording
// into one LaunchRecord, beside the real configuration and preferences stores
// and the real self-update.
#include "launcher/config/ConfigDocument.h"
#include "launcher/launch/LauncherTask.h"
#include "launcher/services/ClientFileDownloads.h"
#include "launcher/services/ClientLinkView.h"
#include "launcher/services/ClientStarter.h"
#include "launcher/services/GraphicsModeSource.h"
#include "launcher/services/LauncherExit.h"
#include "launcher/services/LauncherStatus.h"
#include "launcher/services/PlayerDialogs.h"
#include "launcher/settings/PreferencesStore.h"
#include "launcher/update/LauncherUpdate.h"
#include "launcher/update/UpdateAnswer.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace kv {

// Tests start the state machine in the state they examine.
class LauncherTaskTestAccess {
public:
    static void SetState(LauncherTask& task, LaunchState state) { task.launchState = state; }
};

// What the launch asked of its services, for a test to read and wait for.
class LaunchRecord {
public:
    struct Fatal {
        std::string message;
        uint32_t code = 0;
        int32_t subCode = 0;
        ErrorPair pair;
        std::string path;
    };
    struct ClientStart {
        std::string executable;
        ArgumentList arguments;
        std::string commandLine;
    };

    // Waits until the launch raised a fatal error, started the client or ended the launcher.
    bool WaitForEnd(std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [this] { return !fatals.empty() || clientStart || exitRequested; });
    }

    std::vector<Fatal> Fatals() const { return Read(fatals); }
    bool ClientStarted() const { return Read(clientStart) != nullptr; }
    ClientStart Client() const {
        std::lock_guard lock(mutex);
        return clientStart ? *clientStart : ClientStart{};
    }
    std::vector<std::pair<int64_t, int64_t>> Progress() const { return Read(progress); }
    int32_t ExitCode() const { return Read(exitCode); }
    bool ExitRequested() const { return Read(exitRequested); }
    int UpdateDialogsShown() const { return Read(updateDialogs); }

    template <typename Change>
    void Update(Change change) {
        {
            std::lock_guard lock(mutex);
            change(*this);
        }
        changed.notify_all();
    }

    std::vector<Fatal> fatals;
    std::shared_ptr<ClientStart> clientStart;
    std::vector<std::pair<int64_t, int64_t>> progress;
    int32_t exitCode = 0;
    bool exitRequested = false;
    int updateDialogs = 0;

private:
    template <typename T>
    T Read(const T& field) const {
        std::lock_guard lock(mutex);
        return field;
    }

    mutable std::mutex mutex;
    std::condition_variable changed;
};

class RecordingWindow : public LauncherStatus {
public:
    explicit RecordingWindow(LaunchRecord& record) : record(record) {}
    bool WindowExists() const override { return true; }
    void SetStatusText(const std::string&) override {}
    void SetStatusKey(const std::string&) override {}
    void SetProgress(int64_t done, int64_t total) override {
        record.Update([&](LaunchRecord& r) { r.progress.emplace_back(done, total); });
    }
    void Show(bool) override {}
    void Close() override {}

private:
    LaunchRecord& record;
};

class RecordingFatalErrors : public FatalErrorSink {
public:
    explicit RecordingFatalErrors(LaunchRecord& record) : record(record) {}
    void Raise(const PendingError& error) override {
        record.Update([&](LaunchRecord& r) {
            r.fatals.push_back({error.messageKey, static_cast<uint32_t>(error.fatalCode), error.subCode,
                                error.errorPair, error.detailPath});
        });
    }

private:
    LaunchRecord& record;
};

class RecordingExit : public LauncherExit {
public:
    explicit RecordingExit(LaunchRecord& record) : record(record) {}
    void Exit() override {
        record.Update([](LaunchRecord& r) { r.exitRequested = true; });
    }
    void SetExitCode(int32_t code) override {
        record.Update([code](LaunchRecord& r) { r.exitCode = code; });
    }

private:
    LaunchRecord& record;
};

class RecordingClientStarter : public ClientStarter {
public:
    explicit RecordingClientStarter(LaunchRecord& record) : record(record) {}
    int32_t Launch(const std::string& executable, const std::vector<std::string>& arguments,
                   const std::string& commandLine) override {
        record.Update([&](LaunchRecord& r) {
            r.clientStart = std::make_shared<LaunchRecord::ClientStart>(
                LaunchRecord::ClientStart{executable, arguments, commandLine});
        });
        return 0;
    }

private:
    LaunchRecord& record;
};

// A client link with no client: nothing requested, nothing reported.
class IdleLink : public ClientLinkView {
public:
    ClientLinkFacts Facts() const override { return {}; }
};

// The update dialog, counted; the other dialogs are not the launch's.
class UpdateDialogs : public PlayerDialogs {
public:
    explicit UpdateDialogs(LaunchRecord& record) : record(record) {}
    void ShowError(const std::string&) override {}
    void ShowInfo(const std::string&) override {}
    void ShowGraphicsPrompt(bool) override {}
    void ShowOptions() override {}
    void ShowConfirmQuit() override {}
    bool ShowUpdate() override {
        record.Update([](LaunchRecord& r) { ++r.updateDialogs; });
        if (offer && answer)
            answer();
        return offer;
    }
    void SetAnchor(int, int) override {}

    bool offer = false;            // whether this build has an update dialog to show
    std::function<void()> answer;  // the player's answer, given as the dialog opens

private:
    LaunchRecord& record;
};

class FixedGraphics : public GraphicsModeSource {
public:
    GraphicsMode CheckGpu() override { return mode; }
    GraphicsMode GetGraphicsMode() override { return mode; }

    GraphicsMode mode = GraphicsMode::Normal;
};

// Client files that are all in place at once, in installFolder.
class InstantClientFiles : public ClientFileDownloads {
public:
    std::optional<std::string> Start(uint32_t, int32_t, std::function<void()> onReady) override {
        onReady();
        return installFolder;
    }
    bool AllEnded() const override { return true; }
    void Progress(uint64_t& done, uint64_t& total) const override { done = total = 0; }
    void RequestStop() override {}

    std::string installFolder;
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
    LaunchRecord record;
    ConfigDocument config;
    PreferencesStore preferences;
    RecordingWindow window{record};
    FixedGraphics graphics;
    RecordingFatalErrors fatalErrors{record};
    RecordingExit exit{record};
    RecordingClientStarter starter{record};
    IdleLink link;
    UpdateDialogs dialogs{record};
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
