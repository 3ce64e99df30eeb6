#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "launcher/services/ClientRequests.h"
#include "support/fakes/Recording.h"

namespace kv {

// What the options dialog would ask of the client (UI thread), logged as
// "Client.MoveFolders <cache> <user>" and "Client.FolderSizesWanted"; every
// message counts as sent. The folder sizes are the test's to set.
class RecordingClientRequests : public ClientRequests, public Recording {
public:
    using Recording::Recording;
    bool SendMoveFolders(const std::string& cacheFolder, const std::string& userFolder) override {
        log.Record("Client.MoveFolders " + cacheFolder + " " + userFolder);
        return true;
    }
    bool RequestFolderSizes() override {
        log.Record("Client.FolderSizesWanted");
        return true;
    }
    uint64_t CacheFolderBytes() const override { return cacheBytes; }
    uint64_t UserFolderBytes() const override { return userBytes; }

    std::atomic<uint64_t> cacheBytes{0};
    std::atomic<uint64_t> userBytes{0};
};

}  // namespace kv
