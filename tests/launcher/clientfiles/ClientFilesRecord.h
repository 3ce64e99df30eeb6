#pragma once
#include "launcher/clientfiles/ClientDownloads.h"
#include "launcher/config/ConfigDocument.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/RecordingFatalErrors.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

namespace kv {

// The configuration the client-file jobs read, and what they report: their
// fatal errors and the report that every file is ready, for tests to read.
class ClientFilesRecord {
public:
    // Downloads that read this configuration and report here.
    std::unique_ptr<ClientDownloads> MakeDownloads(LzmaWindowBudget& windowBudget = LzmaWindowBudget::Process()) {
        return std::make_unique<ClientDownloads>(
            config.View(), fatalErrors,
            [this] {
                ++readyCalls;
                log.Record("Files.Ready");
            },
            windowBudget);
    }

    // What a launch hands the downloads: every file of this configuration, for
    // binary type 2, into launcherFolder.
    ClientDownloadSettings Settings(const std::string& launcherFolder) const {
        ClientDownloadSettings settings;
        settings.binaryCount = static_cast<uint32_t>(config.View().BinaryCount());
        settings.binaryType = 2;
        settings.launcherFolder = launcherFolder;
        settings.folderErrorText = "Loading configuration";
        return settings;
    }

    bool WaitForOutcome(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        return log.WaitUntil([this] { return readyCalls > 0 || fatalErrors.Count() > 0; }, timeout);
    }

    int ReadyCalls() const { return readyCalls; }

    ConfigDocument config;
    CallLog log;
    RecordingFatalErrors fatalErrors{log};

private:
    std::atomic<int> readyCalls{0};
};

}  // namespace kv
