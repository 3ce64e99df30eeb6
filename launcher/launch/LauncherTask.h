#pragma once
#include "launcher/launch/ClientCommandLine.h"
#include "launcher/config/ConfigView.h"
#include "launcher/config/ConfigWriter.h"
#include "launcher/services/BinaryType.h"
#include "launcher/services/FatalErrorSink.h"
#include "launcher/services/LaunchView.h"
#include "launcher/settings/BuiltinText.h"
#include "libs/platform/CurrentProcess.h"
#include "libs/text/UrlSplit.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace kv {

class ClientFileDownloads;
class ClientLinkView;
class ClientStarter;
class GraphicsModeSource;
class HttpRequest;
class LauncherExit;
class LauncherStatus;
class PreferencesStore;
class SelfUpdate;

// Tests only: names a PEM file of certificates the launcher's own https requests
// trust besides the system's (LaunchSettings::trustedCertificates and the update's).
constexpr const char* kTrustedCertificatesVariable = "KV_TEST_CA_FILE";

// What the launch is started with.
struct LaunchSettings {
    std::string configUri;  // from the arguments, or the built-in default
    bool startedBySteam = false;
    // Under Steam: the language code of Steam's game language, asked on the
    // launch thread at every start; empty when Steam's language is not mapped.
    std::function<std::string()> steamLanguageCode = [] { return std::string(); };
    std::string useAngle;  // the value of "--useAngle"; empty when absent
    std::string defaultCacheFolder;
    std::string defaultUserFolder;
    // Another launcher runs beside this one (it may be writing files we share).
    std::function<bool()> otherLauncherRunning = [] { return false; };
    // The number the client is told on its command line, which names the
    // pipes it opens: the process id, unless another launcher held its pipes.
    uint64_t clientLinkId = CurrentProcessId();
    // Tests only: a PEM file of extra trusted certificates for the configuration
    // request (the stand-in server's); empty: the system's alone.
    std::string trustedCertificates;
};

// The parts the launch reaches, each through the narrow service it offers.
struct LaunchServices {
    ConfigWriter& configWriter;  // the launch alone fills the document
    const ConfigView& config;    // and reads it as everyone does
    PreferencesStore& preferences;
    LauncherStatus& window;
    GraphicsModeSource& graphics;
    FatalErrorSink& shownErrors;  // records a fatal error and shows it
    LauncherExit& exit;
    ClientStarter& client;
    const ClientLinkView& link;
    ClientFileDownloads& clientFiles;
    SelfUpdate& update;  // the states from OfferUpdate to WaitForSetup
};

// The launch sequence from loading the preferences to starting the game client;
// the self-update's states, when one is offered, are stepped by the update.
// Any thread may ask for the final state (every fatal error does: the task is
// the launcher's fatal-error sink); only the "Download" thread steps. The thread
// is always joined by Stop (never detached), and every wait inside a step is
// bounded or wakes on the stop flag, so Stop is bounded.
class LauncherTask : public FatalErrorSink, public LaunchView {
public:
    // settings is read once the launch runs: its owner may fill it until then.
    LauncherTask(const LaunchSettings& settings, LaunchServices services);
    ~LauncherTask() override;
    LauncherTask(const LauncherTask&) = delete;
    LauncherTask& operator=(const LauncherTask&) = delete;

    // Starts the "Download" thread.
    void StartThread();
    // One step of the state machine; "Download" thread only.
    void Step();
    // Sets the stop flag, waits at most kStopWaitMs for the final state, joins the thread.
    void Stop();

    // Asks for the final state, then has the error recorded and shown.
    void Raise(const PendingError& error) override;

    // The requested state while one is pending, else the state.
    LaunchState State() const override;
    bool StopPending() const override;

    // What the steps found; read them once the thread has stopped (or from it).
    BinaryType ChosenBinaryType() const { return binaryType.load(); }
    const std::string& InstallFolder() const { return installFolder; }
    const std::string& ConfigUrl() const { return configUrl; }
    const QueryPairs& ClientQueryPairs() const { return queryPairs; }
    uint64_t ConfigAttempts() const { return attempts; }
    bool ThreadJoinable() const { return thread.joinable(); }

    // The folder probe of the writable-folders step: true when the folder and
    // its product subfolder can be written, or do not exist; else the fatal
    // error is raised.
    bool CheckFolderWritable(const std::string& folder);

    // The client's arguments as text (for the log and the console) and as the
    // vector the client is started with.
    std::string ClientCommandLine() const;
    ArgumentList ClientArguments() const;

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
    // Longest sleep of the launch thread on a running configuration request:
    // the answer wakes it sooner, and the bar moves on in steps of this size.
    static constexpr std::chrono::milliseconds kConfigPollWait{100};
    // Upper bound of "binary_count": the client-file step starts a thread per file.
    static constexpr int32_t kMaxBinaryCount = 256;

private:
    friend class LauncherTaskTestAccess;  // tests start the machine in a chosen state

    void RunThread();
    void LoadPreferences();
    void ResolveConfigUrl();
    void StartConfigRequest();
    void PollConfigDownload();
    void CheckConfigDocument();
    void RaiseDocumentProblem(ConfigDocumentProblem problem);
    void CheckFolders();
    bool ProbeFolder(const std::string& folder, ErrorPair& pair);
    void StartClientFiles();
    void OnClientFilesReady();
    void ShowClientFilesProgress();
    void StartClient();
    void WaitForClientFiles();
    void ShowProgress(int64_t done, int64_t total);
    std::string BuiltinText(BuiltinTextId id) const;
    ClientArgumentsSource ArgumentsSource() const;

    const LaunchSettings& settings;
    const LaunchServices services;

    std::atomic<LaunchState> launchState{LaunchState::LoadPreferences};
    std::atomic<LaunchState> requestedState{LaunchState::None};
    std::atomic<BinaryType> binaryType{BinaryType::None};
    std::atomic<bool> stopRequested{false};
    std::thread thread;
    std::mutex stopMutex;  // one Stop at a time (the application's end and the destructor)

    // "Download" thread only.
    std::string installFolder;
    uint32_t binaryCount = 0;
    uint64_t attempts = 0;
    int64_t requestStartMs = 0;
    std::string configUrl;
    QueryPairs queryPairs;
    std::shared_ptr<HttpRequest> configRequest;
    int64_t shownDone = -1;
    int64_t shownTotal = -1;
};

}  // namespace kv
