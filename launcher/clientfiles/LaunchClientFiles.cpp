#include "launcher/clientfiles/LaunchClientFiles.h"

#include "launcher/settings/BuiltinText.h"
#include "launcher/launch/LaunchHost.h"
#include "launcher/launch/LauncherTask.h"
#include "libs/files/Path.h"

#include <unistd.h>

namespace {

std::string WorkingFolder()
{
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

} // namespace

LaunchClientFiles::LaunchClientFiles(LauncherTask& task, LaunchHost& host) : task(task), host(host) {}

LaunchClientFiles::~LaunchClientFiles()
{
    Stop();
}

void LaunchClientFiles::StartClientDownloads()
{
    host.SetProgress(0, 100);
    host.SetStatusKey("progress_downloading_client");
    task.launchState = kStateClientFilesProgress;
    ClientDownloadSettings settings;
    settings.binaryCount = task.binaryCount;
    settings.binaryType = task.binaryType;
    settings.launcherFolder = JoinPath(host.DefaultCacheFolder(), "launcher");
    settings.startedBySteam = host.StartedBySteam();
    settings.workingFolder = WorkingFolder();
    settings.folderErrorText = host.BuiltinText(kTextLoadingConfiguration);
    settings.otherLauncherRunning = host.OtherLauncherRunning();
    downloads = std::make_unique<ClientDownloads>(*this);
    if (!downloads->Start(settings))
        return;
    task.installFolder = downloads->InstallFolder();
    task.downloadsStarted = true;
}

bool LaunchClientFiles::AllDownloadsDone() const
{
    return !downloads || downloads->AllDownloadsDone();
}

void LaunchClientFiles::DownloadProgress(uint64_t& done, uint64_t& total) const
{
    done = 0;
    total = 0;
    if (downloads)
        downloads->Progress(done, total);
}

void LaunchClientFiles::Stop()
{
    if (downloads) {
        downloads->RequestStop();
        downloads->Join();
    }
    // The jobs and their transfers go now, while the worker pool still runs.
    downloads.reset();
}

const ConfigStore& LaunchClientFiles::Config() const
{
    return task.config;
}

void LaunchClientFiles::RaiseFatalError(const std::string& messageKey, uint32_t code, int32_t subCode,
                                        const ErrorPair& pair, const std::string& detailPath)
{
    task.RaiseFatal(messageKey, code, subCode, pair, detailPath);
}

bool LaunchClientFiles::StopRequested() const
{
    return task.stopRequested;
}

void LaunchClientFiles::OnClientFilesReady()
{
    task.launchState = kStateClientFilesDone;
}
