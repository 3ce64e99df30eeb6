#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "launcher/services/FileMoveEvents.h"
#include "support/fakes/Recording.h"

namespace kv {

// The client's file-move reports as the launcher would follow them (UI
// thread), logged as "Moves.<member> <arguments>"; whether a batch runs is the
// test's to set.
class RecordingFileMoves : public FileMoveEvents, public Recording {
public:
    using Recording::Recording;
    void Begin() override;
    void Queued(const std::string& source, const std::string& target) override;
    void Result(int runtimeError, int windowsError, const std::string& source, const std::string& target) override;
    void End() override;
    bool Running() const override { return running; }
    // Kept apart from the log, whose order other tests compare whole.
    void FoldersGiven(const std::string& cacheFolder, const std::string& userFolder) override;

    std::atomic<bool> running{false};
    std::vector<std::string> foldersGiven;  // "<cache> <user>" each; UI thread
};

}  // namespace kv
