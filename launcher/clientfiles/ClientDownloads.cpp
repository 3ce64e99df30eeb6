/*
 * Runs the downloads of a launch's client files: Start makes the install folder, clears leftover
 * saves, then creates and starts one FileDownloadJob per file. Jobs report from their own threads.
 * OnJobSucceeded checks under the mutex that all jobs are done and ok and then runs onReady once;
 * OnJobEnded wakes WaitAllDone. RequestStop and then Join must run before the jobs are destroyed,
 * which the destructor does.
 */
#include "launcher/clientfiles/ClientDownloads.h"

#include "launcher/clientfiles/ClientFileRules.h"
#include "launcher/clientfiles/ClientFileSave.h"
#include "launcher/clientfiles/FileDownloadJob.h"
#include "launcher/steam/SteamLibraryName.h"
#include "libs/files/FileSystem.h"
#include "libs/files/Path.h"

#include <algorithm>
#include <cerrno>

namespace kv {

ClientDownloads::ClientDownloads(const ConfigView& config, FatalErrorSink& fatalErrors, std::function<void()> onReady,
                                 LzmaWindowBudget& windowBudget)
    : config(config), fatalErrors(fatalErrors), onReady(std::move(onReady)), windowBudget(windowBudget) {}

ClientDownloads::~ClientDownloads() {
    // Stopping first lets threads that wait for window room or transfer data end, so Join does not
    // block on them.
    RequestStop();
    Join();
}

std::string ClientDownloads::BuildInstallFolder(const std::string& launcherFolder, const std::string& variantSuffix,
                                                const std::string& branch) {
    std::string folder = launcherFolder;
    // Both values come from the server: each must stay a name inside the folder.
    if (!variantSuffix.empty()) {
        if (!IsSafeClientFileName(variantSuffix))
            return {};
        AppendPath(folder, variantSuffix);
    }
    if (!branch.empty()) {
        std::string level = branch;
        // A branch such as "release/1.2" becomes the single level "release_1.2" before the name
        // check.
        std::replace(level.begin(), level.end(), '/', '_');
        if (!IsSafeClientFileName(level))
            return {};
        AppendPath(folder, level);
    }
    return folder;
}

bool ClientDownloads::Start(const ClientDownloadSettings& settings) {
    binaryType = settings.binaryType;
    installFolder = BuildInstallFolder(settings.launcherFolder, config.CacheVariantSuffix(), config.Branch());
    ErrorPair pair;
    const bool made = !installFolder.empty() && CreateDirectories(installFolder, &pair);
    // Something that is not a folder may already stand there.
    if (made && !IsDirectory(installFolder))
        pair = ErrorPair::SystemFromErrno(ENOTDIR);
    if (!made || !IsDirectory(installFolder)) {
        fatalErrors.Raise({.messageKey = settings.folderErrorText,
                           .fatalCode = FatalCode::ClientFileDownload,
                           .errorPair = pair,
                           .detailPath = installFolder});
        return false;
    }
    // Saves of other launchers on the same folder are locked, and stay.
    RemoveLeftoverSaves(settings.binaryCount, settings.alone);
    if (settings.startedBySteam) {
        const std::string library = JoinPath(settings.workingFolder, kSteamLibraryName);
        // A failed copy of Steam's library is ignored, and the start goes on.
        if (IsFile(library))
            (void)CopyPath(library, JoinPath(installFolder, kSteamLibraryName));
    }
    // Every job exists before the first thread starts, so the list never changes
    // while jobs walk it.
    for (uint32_t i = 0; i < settings.binaryCount; ++i)
        jobs.push_back(std::make_unique<FileDownloadJob>(*this, i));
    for (auto& job : jobs)
        job->Start();
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Until this flag is set, a job's CheckAllReady returns early, so onReady cannot run while
        // Start is still starting jobs.
        downloadsStarted = true;
    }
    // Jobs that all finished before the flag was set could not report.
    CheckAllReady();
    return true;
}

void ClientDownloads::RemoveLeftoverSaves(uint32_t fileCount, bool alone) {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < fileCount; ++i)
        names.push_back(config.DownloadName(i));
    RemoveLeftoverClientFileSaves(installFolder, names, alone);
}

void ClientDownloads::RequestStop() {
    stopRequested = true;
    windowBudget.WakeWaiters();  // jobs waiting for window room
    for (auto& job : jobs)
        job->CancelTransfer();
}

void ClientDownloads::Join() {
    for (auto& job : jobs)
        job->Join();
}

bool ClientDownloads::AllDownloadsDone() const {
    return std::all_of(jobs.begin(), jobs.end(), [](const auto& job) { return job->IsDone(); });
}

bool ClientDownloads::WaitAllDone(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate is checked under the mutex and OnJobEnded notifies under it, so a job end
    // reported between the check and the wait is not missed.
    return jobEnded.wait_for(lock, timeout, [this] { return AllDownloadsDone(); });
}

void ClientDownloads::Progress(uint64_t& done, uint64_t& total) const {
    done = 0;
    total = 0;
    for (const auto& job : jobs) {
        uint64_t received = 0, expected = 0;
        if (job->TransferProgress(received, expected)) {
            done += received;
            total += expected;
        } else {
            // A job with no transfer under way counts the bytes of its local check instead;
            // negative values add 0.
            done += static_cast<uint64_t>(std::max<int64_t>(job->BytesDone(), 0));
            total += static_cast<uint64_t>(std::max<int64_t>(job->FileSize(), 0));
        }
    }
}

void ClientDownloads::OnJobSucceeded() {
    CheckAllReady();
}

void ClientDownloads::OnJobEnded() {
    std::lock_guard<std::mutex> lock(mutex);
    jobEnded.notify_all();
}

void ClientDownloads::CheckAllReady() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!downloadsStarted || readyReported)
            return;
        for (const auto& job : jobs) {
            // While any job is not done or not ok, nothing is reported and readyReported stays
            // false.
            if (!job->IsDone() || !job->IsOk())
                return;
        }
        readyReported = true;
    }
    // onReady runs outside the lock, so it can call back into this object without deadlocking on
    // the mutex.
    onReady();
}

}  // namespace kv
