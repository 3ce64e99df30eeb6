/*
 * Runs the launch as a state machine on a thread named "Download". RunThread calls Step until the
 * state is Finished or the window is gone, and each Step does one state's work and sets the next
 * state. The path loads the preferences, resolves and fetches the configuration with retries,
 * checks the document and the folders, downloads the client files and starts the client.
 * Self-update states are handed to the update service. Other threads move the machine only through
 * requestedState, which Step applies first and which State reports ahead of launchState; Raise
 * uses it to end the launch with an error. Stop sets stopRequested, wakes blocking waits and joins
 * the thread.
 */
#include "launcher/launch/LauncherTask.h"

#include "launcher/launch/ConfigUrl.h"
#include "launcher/services/ClientFileDownloads.h"
#include "launcher/services/ClientLinkView.h"
#include "launcher/services/ClientStarter.h"
#include "launcher/services/GraphicsModeSource.h"
#include "launcher/services/LauncherExit.h"
#include "launcher/services/LauncherStatus.h"
#include "launcher/services/SelfUpdate.h"
#include "launcher/settings/BuiltinText.h"
#include "launcher/settings/PreferencesStore.h"
#include "libs/files/File.h"
#include "libs/files/FileSystem.h"
#include "libs/files/Path.h"
#include "libs/http/HttpRequest.h"
#include "libs/threads/SleepPumpingMessages.h"
#include "libs/threads/SteadyClock.h"
#include "libs/threads/ThreadRecord.h"
#include "libs/platform/AlternateSignalStack.h"

#include <cerrno>
#include <chrono>
#include <cstring>

namespace kv {

namespace {

// Compared as an exact string with the response's content type, so any other spelling counts as a
// wrong answer.
constexpr const char* kConfigContentType = "text/plain; charset=ISO-8859-1";
// Letters, digits, dot, underscore and blank only. With no slash or backslash allowed, the binary
// name cannot add folders to the executable path.
constexpr const char* kAllowedNameCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._ ";
constexpr const char* kProbeFileName = ".corvell_launcher";
constexpr const char* kProductFolder = "Kelvane";

}  // namespace

LauncherTask::LauncherTask(const LaunchSettings& settings, LaunchServices services)
    : settings(settings), services(services) {}

// Stop joins the thread before any member is destroyed, since the thread uses the task until its
// end.
LauncherTask::~LauncherTask() {
    Stop();
}

void LauncherTask::StartThread() {
    thread = std::thread(&LauncherTask::RunThread, this);
}

// A pending request wins, so a Raise from any thread shows at once, before Step applies it.
LaunchState LauncherTask::State() const {
    const LaunchState requested = requestedState.load();
    return requested != LaunchState::None ? requested : launchState.load();
}

bool LauncherTask::StopPending() const {
    return requestedState.load() == LaunchState::Finished;
}

// Step applies the Finished request on its next pass, and the loop in RunThread then ends.
void LauncherTask::Raise(const PendingError& error) {
    requestedState = LaunchState::Finished;
    services.shownErrors.Raise(error);
}

std::string LauncherTask::BuiltinText(BuiltinTextId id) const {
    return services.preferences.Text(id);
}

void LauncherTask::RunThread() {
    AlternateSignalStack crashStack;
    SetCurrentThreadName("Download");
    while (!stopRequested) {
        if (State() == LaunchState::Finished || !services.window.WindowExists())
            break;
        Step();
    }
    // Stop's wait loop watches for this value.
    launchState = LaunchState::Finished;
    // A configuration request still on its way is of no use any more.
    if (configRequest && configRequest->State() == RequestState::Running)
        configRequest->Cancel();
    services.update.CancelDownload();
    // Downloads are asked to stop only when Stop was called; after a normal end, the wait below
    // gives running jobs up to kJobWaitMs.
    if (stopRequested)
        services.clientFiles.RequestStop();
    WaitForClientFiles();
    // The thread is joined by Stop, never detached: it uses the task until here.
}

void LauncherTask::WaitForClientFiles() {
    const int64_t start = SteadyMilliseconds();
    // A look every 10 ms: the jobs end within moments, and a wait must cost
    // next to nothing of a core.
    while (!services.clientFiles.AllEnded() && SteadyMilliseconds() - start < kJobWaitMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void LauncherTask::Step() {
    const LaunchState requested = requestedState.load();
    // Requests from other threads take effect here, at the start of a step, never in the middle of
    // one.
    if (requested != LaunchState::None) {
        launchState = requested;
        // A requested final state stays: the loading window reads it as the error state.
        if (requested != LaunchState::Finished)
            requestedState = LaunchState::None;
    }
    const LaunchState state = launchState.load();
    if (IsSelfUpdateState(state)) {
        launchState = services.update.Step(state);
        // The update draws its own progress: what this task showed last may be gone.
        shownDone = -1;
        shownTotal = -1;
        return;
    }
    switch (state) {
    case LaunchState::LoadPreferences:
        LoadPreferences();
        launchState = LaunchState::ShowLoading;
        break;
    case LaunchState::ShowLoading:
        services.window.SetStatusText(BuiltinText(BuiltinTextId::Loading));
        launchState = LaunchState::ResolveConfigUrl;
        break;
    case LaunchState::ResolveConfigUrl: ResolveConfigUrl(); break;
    case LaunchState::StartConfigRequest: StartConfigRequest(); break;
    case LaunchState::PollConfigRequest: PollConfigDownload(); break;
    case LaunchState::CheckFolders: CheckFolders(); break;
    case LaunchState::StartClientFiles: StartClientFiles(); break;
    case LaunchState::ClientFilesProgress: ShowClientFilesProgress(); break;
    case LaunchState::ClientFilesDone: launchState = LaunchState::StartClient; break;
    case LaunchState::StartClient: StartClient(); break;
    default: break;  // None, Finished
    }
}

void LauncherTask::LoadPreferences() {
    PreferencesStartup startup;
    startup.startedBySteam = settings.startedBySteam;
    // The Steam language code is read only when the launcher was started by Steam.
    if (settings.startedBySteam)
        startup.steamLanguageCode = settings.steamLanguageCode();
    startup.useAngle = settings.useAngle;
    startup.otherLauncherRunning = settings.otherLauncherRunning();
    services.preferences.Load(startup);
}

void LauncherTask::ShowProgress(int64_t done, int64_t total) {
    // A repeat of the last values is not sent, so polling states calling this every few
    // milliseconds cause no window updates. The self-update path resets the remembered values to
    // -1 to force the next one through.
    if (!services.window.WindowExists() || (done == shownDone && total == shownTotal))
        return;
    shownDone = done;
    shownTotal = total;
    services.window.SetProgress(done, total);
}

void LauncherTask::ResolveConfigUrl() {
    const std::string& configUri = settings.configUri;
    // An empty URI ends the launch with its own fatal code before anything is shown.
    if (configUri.empty()) {
        Raise({.messageKey = BuiltinText(BuiltinTextId::MissingConfigUri), .fatalCode = FatalCode::MissingConfigUri});
        return;
    }
    ShowProgress(0, 100);
    services.window.SetStatusText(BuiltinText(BuiltinTextId::LoadingConfiguration));

    const PreferenceLookup lookup = [this](const std::string& name, std::string& value) {
        const std::optional<std::string> stored = services.preferences.Get(name);
        if (stored)
            value = *stored;
        return stored.has_value();
    };
    ExpandedConfigUri expanded = ExpandConfigUri(configUri, lookup);
    if (expanded.problem != ConfigUriProblem::None) {
        Raise({.messageKey = BuiltinText(BuiltinTextId::InvalidConfigUri),
               .fatalCode = FatalCode::InvalidConfigUri,
               .subCode = static_cast<int32_t>(expanded.problem)});
        return;
    }
    // The query pairs as written are kept for the client's arguments.
    queryPairs.insert(queryPairs.end(), expanded.queryPairs.begin(), expanded.queryPairs.end());

    switch (services.graphics.GetGraphicsMode()) {
    case GraphicsMode::Normal: binaryType = BinaryType::Normal; break;
    case GraphicsMode::Compatibility: binaryType = BinaryType::Compatibility; break;
    default:
        binaryType = BinaryType::None;  // the graphics check has raised its fatal error
        return;
    }
    AppendBinaryType(expanded.url, ToNumber(binaryType));
    configUrl = expanded.url;
    launchState = LaunchState::StartConfigRequest;
}

void LauncherTask::StartConfigRequest() {
    // Each attempt uses a new request object. attempts counts the starts, both for the retry limit
    // and for the progress bar.
    configRequest = std::make_shared<HttpRequest>();
    configRequest->settings.maxBodyBytes = kMaxConfigBodyBytes;
    configRequest->settings.caFile = settings.trustedCertificates;
    configRequest->Start(configUrl.c_str(), "");
    ++attempts;
    requestStartMs = SteadyMilliseconds();
    launchState = LaunchState::PollConfigRequest;
}

void LauncherTask::PollConfigDownload() {
    HttpRequest& request = *configRequest;
    const RequestState state = request.State();
    if (state == RequestState::Running) {
        // The bar spans all attempts, so it keeps moving forward across retries rather than
        // restarting at zero.
        const auto [done, total] = ConfigFetchProgress(
            attempts, static_cast<int32_t>(SteadyMilliseconds() - requestStartMs), request.settings.totalTimeout);
        ShowProgress(done, total);
        request.Wait(kConfigPollWait);  // ends early when the answer arrives
        return;
    }
    const bool lastAttempt = attempts >= kMaxConfigAttempts;
    // A finished answer of the wrong type is retried until the last attempt. It is then reported
    // with the transport result code, or with the HTTP status when that code is 0.
    if (state == RequestState::Done && request.ContentType() != kConfigContentType) {
        if (lastAttempt) {
            const int32_t sub = request.ResultCode() != 0 ? request.ResultCode() : request.ResponseCode();
            Raise({.messageKey = BuiltinText(BuiltinTextId::ConfigurationLoadError),
                   .fatalCode = FatalCode::ConfigContentType,
                   .subCode = sub});
        } else {
            launchState = LaunchState::StartConfigRequest;
        }
        return;
    }
    // A body beyond any real configuration counts as a failed attempt.
    if (state == RequestState::Done && request.Body().size() <= kMaxConfigBodyBytes) {
        CheckConfigDocument();
        return;
    }
    if (lastAttempt) {
        ShowProgress(100, 100);
        // Here the HTTP status comes first, a transport code is used when there is no status, and
        // an oversized body replaces both with its own sub-code.
        int32_t sub = request.ResponseCode() != 0 ? request.ResponseCode() : request.ResultCode();
        if (request.BodyTooLarge())
            sub = static_cast<int32_t>(TransferProblem::BodyTooLarge);
        Raise({.messageKey = BuiltinText(BuiltinTextId::ConfigurationLoadError),
               .fatalCode = FatalCode::ConfigFetch,
               .subCode = sub,
               .causeErrno = request.SocketErrno()});
    } else {
        launchState = LaunchState::StartConfigRequest;
    }
}

std::pair<int32_t, int32_t> LauncherTask::ConfigFetchProgress(uint64_t attempts, int32_t elapsedMs,
                                                              uint32_t timeoutSeconds) {
    // Each earlier attempt counts as a full timeout. On attempt 2, 3000 ms in, with a 30 s
    // timeout, done is 30000 + 3000 = 33000 out of kMaxConfigAttempts times 30000.
    const int32_t timeoutMs = static_cast<int32_t>(timeoutSeconds) * 1000;
    const int32_t earlier = static_cast<int32_t>(attempts > 0 ? attempts - 1 : 0) * timeoutMs;
    return {earlier + elapsedMs, static_cast<int32_t>(kMaxConfigAttempts) * timeoutMs};
}

void LauncherTask::CheckConfigDocument() {
    const ConfigView& config = services.config;
    const std::vector<uint8_t>& body = configRequest->Body();
    // The body is parsed while configRequest still owns it, and the request is released only after
    // its hops are copied.
    services.configWriter.Parse(body.data(), body.size());
    // Where the document really came from decides whether it may offer an update.
    const std::vector<std::string> documentHops = configRequest->Hops();
    configRequest.reset();

    // The checks run in this order, so a document with an empty name and a bad count reports only
    // the missing name.
    const std::string name = config.BinaryName();
    if (name.empty()) {
        RaiseDocumentProblem(ConfigDocumentProblem::MissingBinaryName);
        return;
    }
    // Read with overflow clamping and bounded: a thread is started per file.
    const int32_t count = config.BinaryCount();
    // Zero, negative counts and anything above kMaxBinaryCount are refused.
    if (count <= 0 || count > kMaxBinaryCount) {
        RaiseDocumentProblem(ConfigDocumentProblem::BadBinaryCount);
        return;
    }
    binaryCount = static_cast<uint32_t>(count);
    if (name.find_first_not_of(kAllowedNameCharacters) != std::string::npos) {
        RaiseDocumentProblem(ConfigDocumentProblem::BadBinaryName);
        return;
    }
    // Under Steam, no update is offered or cleared.
    if (settings.startedBySteam) {
        launchState = LaunchState::CheckFolders;
        return;
    }
    if (services.update.Offered(documentHops)) {
        launchState = LaunchState::OfferUpdate;
        return;
    }
    services.update.ClearEarlierUpdate();
    launchState = LaunchState::CheckFolders;
}

void LauncherTask::RaiseDocumentProblem(ConfigDocumentProblem problem) {
    Raise({.messageKey = BuiltinText(BuiltinTextId::InvalidConfigUri),
           .fatalCode = FatalCode::InvalidConfigDocument,
           .subCode = static_cast<int32_t>(problem)});
}

void LauncherTask::CheckFolders() {
    const std::string cacheFolder = services.preferences.CacheFolderOr(settings.defaultCacheFolder);
    const std::string userFolder = services.preferences.UserFolderOr(settings.defaultUserFolder);
    // The user folder is checked only if the cache folder passed. On failure the state is left
    // alone, because CheckFolderWritable has already raised the error that ends the launch.
    if (CheckFolderWritable(cacheFolder) && CheckFolderWritable(userFolder))
        launchState = LaunchState::StartClientFiles;
}

bool LauncherTask::ProbeFolder(const std::string& folder, ErrorPair& pair) {
    const std::string probePath = JoinPath(folder, kProbeFileName);
    const size_t length = std::strlen(kProbeFileName);
    // The probe file is created or emptied; a failure to open leaves its reason in pair.
    File probe(probePath, kOpenCreateTruncate, &pair);
    if (!probe.IsOpen())
        return false;
    char back[32] = {};
    // Writes the file's own 17-byte name, reads it back from offset 0 and compares. back is zeroed
    // and has room for the name.
    bool good = probe.WriteAll(kProbeFileName, &pair) && probe.Seek(0, &pair) &&
                probe.Read(back, length, &pair) == static_cast<int64_t>(length) &&
                std::memcmp(back, kProbeFileName, length) == 0;
    // After an earlier failure, a close error is not recorded, so pair keeps the first cause.
    if (!probe.Close(good ? &pair : nullptr))
        good = false;
    // A probe that has vanished fails. Otherwise it is removed whatever the check found, and a
    // failed removal fails too.
    if (!IsFile(probePath))
        return false;
    if (!RemoveFile(probePath, &pair))
        return false;
    return good;
}

bool LauncherTask::CheckFolderWritable(const std::string& folder) {
    // The folder, then its product subfolder; what does not exist passes (it
    // is made later by whoever needs it).
    const std::string paths[2] = {folder, JoinPath(folder, kProductFolder)};
    for (const std::string& path : paths) {
        ErrorPair pair;
        // Three cases fall through to the error below: a directory that fails the probe, a file in
        // the way (reported as ENOTDIR), and something that exists but is neither. A missing
        // folder ends the check with success and leaves its subfolder unchecked.
        if (IsDirectory(path)) {
            if (ProbeFolder(path, pair))
                continue;
        } else if (IsFile(path)) {
            pair = ErrorPair::FromErrno(ENOTDIR);
        } else if (!PathExists(path)) {
            return true;
        }
        Raise({.messageKey = BuiltinText(BuiltinTextId::Error),
               .fatalCode = FatalCode::FolderNotWritable,
               .errorPair = pair,
               .detailPath = path});
        return false;
    }
    return true;
}

void LauncherTask::StartClientFiles() {
    services.window.SetProgress(0, 100);
    services.window.SetStatusKey("progress_downloading_client");
    // The state is set before Start because the ready callback sets ClientFilesDone and may run
    // before Start returns. Setting the state afterwards could overwrite that.
    launchState = LaunchState::ClientFilesProgress;
    const std::optional<std::string> folder = services.clientFiles.Start(binaryCount, ToNumber(binaryType),
                                                                         [this] { OnClientFilesReady(); });
    if (folder)
        installFolder = *folder;
}

void LauncherTask::OnClientFilesReady() {
    launchState = LaunchState::ClientFilesDone;
}

void LauncherTask::ShowClientFilesProgress() {
    uint64_t done = 0;
    uint64_t total = 0;
    services.clientFiles.Progress(done, total);
    // Sizes are shown in units of 1024 bytes: 5242880 of 10485760 bytes shows as 5120 of 10240.
    // Nothing is shown until a total is known, and the 10 ms sleep keeps this polling state from
    // spinning.
    if (total >= 1)
        ShowProgress(static_cast<int64_t>(done / 1024), static_cast<int64_t>(total / 1024));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

ClientArgumentsSource LauncherTask::ArgumentsSource() const {
    ClientArgumentsSource source;
    source.params = services.config.Params();
    source.launcherProcessId = settings.clientLinkId;
    source.steam = settings.startedBySteam;
    source.queryPairs = queryPairs;
    return source;
}

ArgumentList LauncherTask::ClientArguments() const {
    return ClientArgumentVector(ArgumentsSource());
}

std::string LauncherTask::ClientCommandLine() const {
    return ClientCommandLineText(ArgumentsSource());
}

void LauncherTask::StartClient() {
    ShowProgress(0, 100000);
    services.window.SetStatusKey("loading_app_resources");
    std::string executable = installFolder;
    // The executable is the configuration's binary name inside the folder the client-file service
    // reported.
    AppendPath(executable, services.config.BinaryName());
    // A close asked for before the start skips the launch without an error; only a failed start
    // sets kClientStartFailedExitCode. Either way the launch ends.
    if (!services.link.Facts().closeRequested &&
        services.client.Launch(executable, ClientArguments(), ClientCommandLine()) != 0)
        services.exit.SetExitCode(kClientStartFailedExitCode);
    launchState = LaunchState::Finished;
}

void LauncherTask::Stop() {
    // The mutex serialises Stop calls: a second caller waits for the first join, then finds the
    // thread no longer joinable.
    std::lock_guard guard(stopMutex);
    stopRequested = true;
    services.update.Stop();            // wakes a wait for the player's answer
    services.graphics.StopChecking();  // and one for a slow graphics probe
    if (!thread.joinable())
        return;  // never started, or already joined
    // Keep the UI thread's messages flowing meanwhile: the last step may post calls.
    const int64_t start = SteadyMilliseconds();
    while (launchState != LaunchState::Finished && SteadyMilliseconds() - start < kStopWaitMs)
        SleepPumpingMessages(1);
    // The thread leaves its loop at the next check of stopRequested and waits
    // at most kJobWaitMs for the client-file jobs, so this join is bounded.
    thread.join();
}

}  // namespace kv
