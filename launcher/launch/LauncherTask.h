#pragma once
#include "launcher/launch/ClientCommandLine.h"
#include "launcher/launch/ConfigStore.h"
#include "launcher/launch/LaunchHost.h"
#include "libs/files/ErrorPair.h"
#include "libs/text/UrlSplit.h"

#include <wx/event.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class HttpRequest;

// The launch states, stepped one at a time by the "Download" thread.
enum LaunchState : int32_t {
    kStateLoadPreferences = 1,
    kStateShowLoading = 2,
    kStateResolveConfigUrl = 3,
    kStateStartConfigRequest = 4,
    kStatePollConfigRequest = 5,
    kStateCheckFolders = 6,
    kStateStartClientFiles = 7,
    kStateClientFilesProgress = 8,
    kStateClientFilesDone = 9,
    kStateStartClient = 10,
    kStateOfferUpdate = 11,
    kStateStartSetupDownload = 12,
    kStatePollSetupDownload = 13,
    kStateSaveSetup = 14,
    kStateRunSetup = 15,
    kStateWaitForSetup = 16,
    kStateFinished = 17,
};

// The launch sequence from loading the preferences to starting the game client.
// Any thread may ask for state 17 (every fatal error does); only the "Download"
// thread steps. The thread is always joined by Stop (never detached), and every
// wait inside a step is bounded or wakes on stopRequested, so Stop is bounded.
class LauncherTask : public wxEvtHandler {
public:
    explicit LauncherTask(LaunchHost& host);
    ~LauncherTask() override;
    LauncherTask(const LauncherTask&) = delete;
    LauncherTask& operator=(const LauncherTask&) = delete;

    // Starts the "Download" thread on DownloadThreadMain.
    void StartThread();
    // One step of the state machine; "Download" thread only.
    void Step();
    // requestedState when one is asked for, else launchState.
    int32_t CurrentState() const;
    // Asks for state 17, then records the fatal error with the application.
    void RaiseFatal(const std::string& message, uint32_t code, int32_t subCode,
                    const ErrorPair& pair = {}, const std::string& path = {});
    // Sets the stop flag, waits at most 2000 ms for state 17, joins the thread.
    void Stop();

    void ResolveConfigUrl();
    void PollConfigDownload();
    bool CheckFolderWritable(const std::string& folder);
    // The client's arguments as text (for the log and the console) and as the
    // vector the client is started with.
    void BuildClientCommandLine(std::string& text) const;
    ArgumentList BuildClientArguments() const;

    // The update dialog's answer (UI thread): 5103 installs; anything else, or
    // none (-1, when the dialog goes without one), ends the launcher.
    void AnswerUpdate(int32_t answer);

    static void DownloadThreadMain(LauncherTask* task);

    // The progress of the configuration fetch: every earlier attempt counts as
    // a whole time-out, so the bar moves on over all five.
    static std::pair<int32_t, int32_t> ConfigFetchProgress(uint64_t attempts, int32_t elapsedMs,
                                                           uint32_t timeoutSeconds);

    // Bounds of Stop and of the thread's wait for the client-file jobs.
    static constexpr int kStopWaitMs = 2000;
    static constexpr int kJobWaitMs = 5000;
    // Configuration requests before the error is final; body size accepted.
    static constexpr uint64_t kMaxConfigAttempts = 5;
    static constexpr size_t kMaxConfigBodyBytes = 4 * 1024 * 1024;
    // Upper bound of "binary_count": the client-file step starts a thread per file.
    static constexpr int32_t kMaxBinaryCount = 256;
    static constexpr int32_t kInstallAnswer = 5103;

    LaunchHost& app;
    std::atomic<int32_t> launchState{kStateLoadPreferences};
    std::atomic<int32_t> requestedState{0};
    std::atomic<int32_t> binaryType{-1};
    std::thread thread;
    std::string installFolder;
    ConfigStore config;
    uint64_t attempts = 0;
    int64_t requestStartMs = 0;
    std::string configUrl;
    QueryPairs queryPairs;
    std::shared_ptr<HttpRequest> configRequest;
    std::shared_ptr<HttpRequest> updateRequest;
    std::string setupPath;
    std::atomic<uint32_t> binaryCount{0};
    std::atomic<bool> downloadsStarted{false};
    std::atomic<bool> stopRequested{false};

    // The update hand-over: the dialog stores its answer and signals under the
    // mutex; the flag keeps an early signal or a spurious wake-up from being lost
    // or taken for an answer.
    bool offerUpdate = true;
    int32_t updateAnswer = -1;
    bool updateAnswered = false;
    std::mutex answerMutex;
    std::condition_variable answerCondition;

private:
    ClientArgumentsSource ClientArguments() const;
    void StartConfigRequest();
    void CheckConfigDocument();
    void RemoveOldSetupProgram();
    void CheckFolders();
    void ShowClientFilesProgress();
    void StartClient();
    void OfferUpdate();
    void WaitForClientFiles();
    void ShowProgress(int64_t done, int64_t total);
    bool ProbeFolder(const std::string& folder, ErrorPair& pair);

    int64_t shownDone = -1;
    int64_t shownTotal = -1;
    std::mutex stopMutex;  // one Stop at a time (OnExit and the destructor)
};
