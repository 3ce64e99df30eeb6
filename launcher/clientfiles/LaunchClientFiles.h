#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "launcher/clientfiles/ClientDownloads.h"
#include "launcher/clientfiles/ClientFileHost.h"

class LaunchHost;
class LauncherTask;

// The client-file states of the launch (7 to 9) between the launch task and the
// jobs: the application's StartClientDownloads, AllDownloadsDone and
// DownloadProgress. The jobs reach the task through it: its configuration, its
// fatal errors (requested state 17 first), its stop flag and the move to state 9.
class LaunchClientFiles : public ClientFileHost {
public:
    LaunchClientFiles(LauncherTask& task, LaunchHost& host);
    ~LaunchClientFiles() override;
    LaunchClientFiles(const LaunchClientFiles&) = delete;
    LaunchClientFiles& operator=(const LaunchClientFiles&) = delete;

    // State 7, on the "Download" thread: progress 0 over 100, the status line,
    // state 8, then the install folder and one job per file.
    void StartClientDownloads();
    // True when every job has finished (none started counts as finished).
    bool AllDownloadsDone() const;
    // Bytes done and in all over the jobs (state 8 shows them in KiB).
    void DownloadProgress(uint64_t& done, uint64_t& total) const;
    // Stops the jobs, joins their threads and frees them with their transfers
    // (the launcher's end); after the "Download" thread has been joined.
    void Stop();

    const ConfigStore& Config() const override;
    void RaiseFatalError(const std::string& messageKey, uint32_t code, int32_t subCode, const ErrorPair& pair,
                         const std::string& detailPath) override;
    bool StopRequested() const override;
    void OnClientFilesReady() override;

private:
    LauncherTask& task;
    LaunchHost& host;
    // Made in state 7 on the "Download" thread, which alone reads it until Stop.
    std::unique_ptr<ClientDownloads> downloads;
};
