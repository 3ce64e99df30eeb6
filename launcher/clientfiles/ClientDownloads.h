#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <functional>

#include "launcher/config/ConfigView.h"
#include "launcher/services/FatalErrorSink.h"
#include "libs/lzma/LzmaWindowBudget.h"

namespace kv {

class FileDownloadJob;

// What the client-file step needs to start the jobs.
struct ClientDownloadSettings {
    uint32_t binaryCount = 0;
    int32_t binaryType = -1;
    std::string launcherFolder;  // LauncherFolder(): the cache base joined with "launcher"
    bool startedBySteam = false;
    std::string workingFolder;    // the launcher's own folder (Steam's library lies there)
    std::string folderErrorText;  // message of the fatal ClientFileDownload error when the install folder cannot be
                                  // made (built-in text 16 in the current language)
    bool alone = false;           // no other launcher runs: leftovers go from a folder without locks at once
};

// The client-file jobs of one launch: the install folder, one job and thread per
// file, the stop flag they watch, their summed progress, and the report once
// every file is ready. Its destruction stops and joins every job thread.
class ClientDownloads {
public:
    // The jobs read the configuration and report their fatal errors to
    // fatalErrors; onReady runs once, on the thread that made the last file
    // ready. windowBudget: the memory the jobs' decoders keep their windows in
    // where a file cannot be mapped; it must outlive the downloads.
    ClientDownloads(const ConfigView& config, FatalErrorSink& fatalErrors, std::function<void()> onReady,
                    LzmaWindowBudget& windowBudget = LzmaWindowBudget::Process());
    ~ClientDownloads();
    ClientDownloads(const ClientDownloads&) = delete;
    ClientDownloads& operator=(const ClientDownloads&) = delete;

    // Builds and creates the install folder, removes the temporary files of saves
    // an earlier run could not finish, copies Steam's library when started by
    // Steam, starts one job per file and sets the started flag. False (after
    // the fatal error) when the install folder cannot be made; no job starts then.
    bool Start(const ClientDownloadSettings& settings);
    // Asks every job to stop and cancels their transfers and their waits for
    // window room; they end without errors.
    void RequestStop();
    // Joins every job thread (after RequestStop, or once all are done).
    void Join();

    // True when every job has finished (an empty list counts as finished).
    bool AllDownloadsDone() const;
    // Blocks until AllDownloadsDone or the time is up; true when all are done.
    bool WaitAllDone(std::chrono::milliseconds timeout);
    // Summed progress of the jobs: bytes of each transfer, else of each local check.
    void Progress(uint64_t& done, uint64_t& total) const;

    const std::string& InstallFolder() const { return installFolder; }
    int32_t BinaryType() const { return binaryType; }
    // Set by RequestStop: the jobs then end without errors.
    bool StopRequested() const { return stopRequested.load(); }
    const ConfigView& Config() const { return config; }
    FatalErrorSink& FatalErrors() { return fatalErrors; }
    LzmaWindowBudget& WindowBudget() { return windowBudget; }

    // Called by a job that has just set done and ok; and by one that has ended.
    void OnJobSucceeded();
    void OnJobEnded();

    // The install folder for the configuration's "cache_variant_suffix" and
    // "zel_branch" ("/" replaced by "_"); empty when either would leave the
    // launcher folder.
    static std::string BuildInstallFolder(const std::string& launcherFolder, const std::string& variantSuffix,
                                          const std::string& branch);

private:
    void CheckAllReady();
    void RemoveLeftoverSaves(uint32_t fileCount, bool alone);

    const ConfigView& config;
    FatalErrorSink& fatalErrors;
    const std::function<void()> onReady;
    LzmaWindowBudget& windowBudget;
    std::string installFolder;
    int32_t binaryType = -1;
    std::atomic<bool> stopRequested{false};
    std::vector<std::unique_ptr<FileDownloadJob>> jobs;
    mutable std::mutex mutex;  // guards downloadsStarted, readyReported and the end signal
    std::condition_variable jobEnded;
    bool downloadsStarted = false;
    bool readyReported = false;
};

}  // namespace kv
