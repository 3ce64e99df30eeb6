#include "launcher/launch/LauncherTask.h"

#include "launcher/settings/BuiltinText.h"
#include "launcher/launch/ConfigUrl.h"
#include "libs/files/File.h"
#include "libs/files/FileSystem.h"
#include "libs/files/Path.h"
#include "libs/http/HttpRequest.h"
#include "libs/threads/SleepPumpingMessages.h"
#include "libs/threads/ThreadRecord.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

constexpr const char* kConfigContentType = "text/plain; charset=ISO-8859-1";
constexpr const char* kAllowedNameCharacters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._ ";
constexpr const char* kProbeFileName = ".corvell_launcher";
constexpr const char* kProductFolder = "Kelvane";

int64_t SteadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

LauncherTask::LauncherTask(LaunchHost& host) : app(host) {}

LauncherTask::~LauncherTask()
{
    Stop();
}

void LauncherTask::StartThread()
{
    thread = std::thread(&LauncherTask::DownloadThreadMain, this);
}

int32_t LauncherTask::CurrentState() const
{
    const int32_t requested = requestedState.load();
    return requested != 0 ? requested : launchState.load();
}

void LauncherTask::RaiseFatal(const std::string& message, uint32_t code, int32_t subCode,
                              const ErrorPair& pair, const std::string& path)
{
    requestedState = kStateFinished;
    app.SetFatalError(message, code, subCode, pair, path);
}

void LauncherTask::DownloadThreadMain(LauncherTask* task)
{
    SetCurrentThreadName("Download");
    while (!task->stopRequested) {
        if (task->CurrentState() == kStateFinished || !task->app.LauncherWindowExists())
            break;
        task->Step();
    }
    task->launchState = kStateFinished;
    // A configuration request still on its way is of no use any more.
    if (task->configRequest && task->configRequest->State() == HttpRequest::Running)
        task->configRequest->Cancel();
    task->WaitForClientFiles();
    // The thread is joined by Stop, never detached: it uses the task until here.
}

void LauncherTask::WaitForClientFiles()
{
    const int64_t start = SteadyMs();
    while (!app.AllDownloadsDone() && SteadyMs() - start < kJobWaitMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void LauncherTask::Step()
{
    const int32_t requested = requestedState.load();
    if (requested != 0) {
        launchState = requested;
        // A requested 17 stays: the loading window reads it as the error state.
        if (requested != kStateFinished)
            requestedState = 0;
    }
    switch (launchState.load()) {
    case kStateLoadPreferences:
        app.LoadPreferences();
        launchState = kStateShowLoading;
        break;
    case kStateShowLoading:
        app.SetStatusText(app.BuiltinText(kTextLoading));
        launchState = kStateResolveConfigUrl;
        break;
    case kStateResolveConfigUrl:
        ResolveConfigUrl();
        break;
    case kStateStartConfigRequest:
        StartConfigRequest();
        break;
    case kStatePollConfigRequest:
        PollConfigDownload();
        break;
    case kStateCheckFolders:
        CheckFolders();
        break;
    case kStateStartClientFiles:
        app.StartClientDownloads();
        break;
    case kStateClientFilesProgress:
        ShowClientFilesProgress();
        break;
    case kStateClientFilesDone:
        launchState = kStateStartClient;
        break;
    case kStateStartClient:
        StartClient();
        break;
    case kStateOfferUpdate:
        OfferUpdate();
        break;
    case kStateStartSetupDownload:
    case kStatePollSetupDownload:
    case kStateSaveSetup:
    case kStateRunSetup:
    case kStateWaitForSetup:
        // SEAM (self-update): the setup-program states come with the update
        // dialog; until then an accepted update goes on with the current launcher.
        launchState = kStateCheckFolders;
        break;
    default:
        break;  // 17 and anything else: nothing to do
    }
}

void LauncherTask::ShowProgress(int64_t done, int64_t total)
{
    if (!app.LauncherWindowExists() || (done == shownDone && total == shownTotal))
        return;
    shownDone = done;
    shownTotal = total;
    app.SetProgress(done, total);
}

void LauncherTask::ResolveConfigUrl()
{
    const std::string configUri = app.ConfigUri();
    if (configUri.empty()) {
        RaiseFatal(app.BuiltinText(kTextMissingConfigUri), 2, 0);
        return;
    }
    ShowProgress(0, 100);
    app.SetStatusText(app.BuiltinText(kTextLoadingConfiguration));

    const PreferenceLookup lookup = [this](const std::string& name, std::string& value) {
        return app.GetPreference(name, value);
    };
    ExpandedConfigUri expanded = ExpandConfigUri(configUri, lookup);
    if (expanded.problem != kConfigUriOk) {
        RaiseFatal(app.BuiltinText(kTextInvalidConfigUri), 3, expanded.problem);
        return;
    }
    queryPairs.insert(queryPairs.end(), expanded.queryPairs.begin(), expanded.queryPairs.end());

    switch (app.GetGraphicsMode()) {
    case 1:
        binaryType = 2;
        break;
    case 2:
        binaryType = 6;
        break;
    default:
        binaryType = -1;  // the graphics check has raised its fatal error
        return;
    }
    AppendBinaryType(expanded.url, binaryType);
    configUrl = expanded.url;
    launchState = kStateStartConfigRequest;
}

void LauncherTask::StartConfigRequest()
{
    configRequest = std::make_shared<HttpRequest>();
    configRequest->Start(configUrl.c_str(), "");
    ++attempts;
    requestStartMs = SteadyMs();
    launchState = kStatePollConfigRequest;
}

void LauncherTask::PollConfigDownload()
{
    HttpRequest& request = *configRequest;
    const int32_t state = request.State();
    if (state == HttpRequest::Running) {
        const auto [done, total] = ConfigFetchProgress(
            attempts, static_cast<int32_t>(SteadyMs() - requestStartMs), request.totalTimeout);
        ShowProgress(done, total);
        request.Wait(std::chrono::milliseconds(1));  // ends early when the answer arrives
        return;
    }
    const bool lastAttempt = attempts >= kMaxConfigAttempts;
    if (state == HttpRequest::Done && request.ContentType() != kConfigContentType) {
        if (lastAttempt) {
            const int32_t sub = request.ResultCode() != 0 ? request.ResultCode() : request.ResponseCode();
            RaiseFatal(app.BuiltinText(kTextConfigurationLoadError), 6, sub);
        } else {
            launchState = kStateStartConfigRequest;
        }
        return;
    }
    // A body beyond any real configuration counts as a failed attempt.
    if (state == HttpRequest::Done && request.Body().size() <= kMaxConfigBodyBytes) {
        CheckConfigDocument();
        return;
    }
    if (lastAttempt) {
        ShowProgress(100, 100);
        const int32_t sub = request.ResponseCode() != 0 ? request.ResponseCode() : request.ResultCode();
        RaiseFatal(app.BuiltinText(kTextConfigurationLoadError), 7, sub);
    } else {
        launchState = kStateStartConfigRequest;
    }
}

std::pair<int32_t, int32_t> LauncherTask::ConfigFetchProgress(uint64_t attempts, int32_t elapsedMs,
                                                             uint32_t timeoutSeconds)
{
    const int32_t timeoutMs = static_cast<int32_t>(timeoutSeconds) * 1000;
    const int32_t earlier = static_cast<int32_t>(attempts > 0 ? attempts - 1 : 0) * timeoutMs;
    return {earlier + elapsedMs, static_cast<int32_t>(kMaxConfigAttempts) * timeoutMs};
}

void LauncherTask::CheckConfigDocument()
{
    const std::vector<uint8_t>& body = configRequest->Body();
    config.Parse(body.data(), body.size());
    configRequest.reset();

    const std::string name = config.GetString("binary_name");
    if (name.empty()) {
        RaiseFatal(app.BuiltinText(kTextInvalidConfigUri), 4, 1);
        return;
    }
    // Read with overflow clamping and bounded: a thread is started per file.
    const int32_t count = config.GetInt("binary_count", 0);
    if (count <= 0 || count > kMaxBinaryCount) {
        RaiseFatal(app.BuiltinText(kTextInvalidConfigUri), 4, 2);
        return;
    }
    binaryCount = static_cast<uint32_t>(count);
    if (name.find_first_not_of(kAllowedNameCharacters) != std::string::npos) {
        RaiseFatal(app.BuiltinText(kTextInvalidConfigUri), 4, 3);
        return;
    }
    if (app.StartedBySteam()) {
        launchState = kStateCheckFolders;
        return;
    }
    if (IsNewerLauncher(config.GetInt("launcher_version", 0), config.GetInt("launcher_sub_version", 0))) {
        launchState = kStateOfferUpdate;
        return;
    }
    RemoveOldSetupProgram();
    launchState = kStateCheckFolders;
}

void LauncherTask::RemoveOldSetupProgram()
{
    const std::string updateFolder = JoinPath(JoinPath(app.DefaultCacheFolder(), "launcher"), "update");
    ErrorPair ignored;
    RemoveFile(JoinPath(updateFolder, "Kelvane-Setup.exe"), &ignored);
    RemoveEmptyDirectory(updateFolder);
}

void LauncherTask::CheckFolders()
{
    std::string cacheFolder;
    if (!app.GetPreference("cache_folder", cacheFolder)) {
        cacheFolder = app.DefaultCacheFolder();
        app.SetPreference("cache_folder", cacheFolder);
    }
    std::string userFolder;
    if (!app.GetPreference("user_folder", userFolder)) {
        userFolder = app.DefaultUserFolder();
        app.SetPreference("user_folder", userFolder);
    }
    if (CheckFolderWritable(cacheFolder) && CheckFolderWritable(userFolder))
        launchState = kStateStartClientFiles;
}

bool LauncherTask::ProbeFolder(const std::string& folder, ErrorPair& pair)
{
    const std::string probePath = JoinPath(folder, kProbeFileName);
    const size_t length = std::strlen(kProbeFileName);
    File probe(probePath, kOpenCreateTruncate, &pair);
    if (!probe.IsOpen())
        return false;
    bool good = false;
    char back[32] = {};
    if (::write(probe.descriptor, kProbeFileName, length) != static_cast<ssize_t>(length) ||
        ::lseek(probe.descriptor, 0, SEEK_SET) != 0) {
        pair = ErrorPair::FromErrno(errno);
    } else {
        const ssize_t got = ::read(probe.descriptor, back, length);
        if (got < 0)
            pair = ErrorPair::FromErrno(errno);
        else
            good = static_cast<size_t>(got) == length && std::memcmp(back, kProbeFileName, length) == 0;
    }
    if (!probe.Close(good ? &pair : nullptr))
        good = false;
    if (!IsFile(probePath))
        return false;
    if (!RemoveFile(probePath, &pair))
        return false;
    return good;
}

bool LauncherTask::CheckFolderWritable(const std::string& folder)
{
    // The folder, then its product subfolder; what does not exist passes (it
    // is made later by whoever needs it).
    const std::string paths[2] = {folder, JoinPath(folder, kProductFolder)};
    for (const std::string& path : paths) {
        ErrorPair pair;
        if (IsDirectory(path)) {
            if (ProbeFolder(path, pair))
                continue;
        } else if (IsFile(path)) {
            pair = ErrorPair::FromErrno(ENOTDIR);
        } else if (!PathExists(path)) {
            return true;
        }
        RaiseFatal(app.BuiltinText(kTextError), 19, 0, pair, path);
        return false;
    }
    return true;
}

void LauncherTask::ShowClientFilesProgress()
{
    uint64_t done = 0;
    uint64_t total = 0;
    app.DownloadProgress(done, total);
    if (total >= 1)
        ShowProgress(static_cast<int64_t>(done / 1024), static_cast<int64_t>(total / 1024));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

ClientArgumentsSource LauncherTask::ClientArguments() const
{
    ClientArgumentsSource source;
    source.params = config.Params();
    source.launcherProcessId = static_cast<uint64_t>(::getpid());
    source.steam = app.StartedBySteam();
    source.queryPairs = queryPairs;
    return source;
}

ArgumentList LauncherTask::BuildClientArguments() const
{
    return ClientArgumentVector(ClientArguments());
}

void LauncherTask::BuildClientCommandLine(std::string& text) const
{
    text += ClientCommandLineText(ClientArguments());
}

void LauncherTask::StartClient()
{
    ShowProgress(0, 100000);
    app.SetStatusKey("loading_app_resources");
    std::string executable = installFolder;
    AppendPath(executable, config.GetString("binary_name"));
    std::string commandLine;
    BuildClientCommandLine(commandLine);
    if (!app.ClientCloseRequested() && app.LaunchClient(executable, BuildClientArguments(), commandLine) != 0)
        app.SetExitCode(255);
    launchState = kStateFinished;
}

void LauncherTask::OfferUpdate()
{
    if (!offerUpdate)
        return;
    offerUpdate = false;
    {
        std::lock_guard lock(answerMutex);
        updateAnswered = false;
        updateAnswer = -1;
    }
    if (!app.ShowUpdateDialog()) {
        launchState = kStateCheckFolders;
        return;
    }
    std::unique_lock lock(answerMutex);
    answerCondition.wait(lock, [this] { return updateAnswered || stopRequested; });
    if (updateAnswered && updateAnswer == kInstallAnswer) {
        launchState = kStateStartSetupDownload;
        return;
    }
    launchState = kStateFinished;
    const bool stopping = !updateAnswered;  // woken by Stop: the launcher is ending anyway
    lock.unlock();
    if (!stopping)
        app.ExitLauncher();
}

void LauncherTask::AnswerUpdate(int32_t answer)
{
    {
        std::lock_guard lock(answerMutex);
        updateAnswer = answer;
        updateAnswered = true;
    }
    answerCondition.notify_all();
}

void LauncherTask::Stop()
{
    std::lock_guard guard(stopMutex);
    {
        std::lock_guard lock(answerMutex);
        stopRequested = true;
    }
    answerCondition.notify_all();
    if (!thread.joinable())
        return;  // never started, or already joined
    // Keep the UI thread's messages flowing meanwhile: the last step may post calls.
    const int64_t start = SteadyMs();
    while (launchState != kStateFinished && SteadyMs() - start < kStopWaitMs)
        SleepPumpingMessages(1);
    // The thread leaves its loop at the next check of stopRequested and waits
    // at most kJobWaitMs for the client-file jobs, so this join is bounded.
    thread.join();
}
