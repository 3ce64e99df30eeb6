#pragma once
#include <memory>
#include <string>
#include <vector>

#include "launcher/client/FileMoveBatch.h"
#include "launcher/services/FileMoveEvents.h"
#include "libs/errors/RepeatedLogLine.h"

namespace kv {

class ConfigView;
class FileMoveProgress;
class PlayerDialogs;

// The client's file moves as the launcher follows them: the one batch and its
// progress window, a box for each failed move (the dialogs show them one at a
// time, and only so many), and the failed moves, which are tried again when
// the launcher ends. What is kept is bounded: paths to the system's limit,
// moves to a budget per list. UI thread only.
class ClientFileMoves : public FileMoveEvents {
public:
    ClientFileMoves(const ConfigView& config, PlayerDialogs& dialogs, FileMoveProgress& progress);

    void Begin() override;
    void Queued(const std::string& source, const std::string& target) override;
    void Result(int runtimeError, int windowsError, const std::string& source, const std::string& target) override;
    void End() override;
    bool Running() const override;
    void FoldersGiven(const std::string& cacheFolder, const std::string& userFolder) override;

    // Tries every move still pending once more, at the launcher's end, and
    // forgets the batch. A move never replaces what is at its target, and only
    // moves between the folders the launcher named to the client are made,
    // each path resolved beneath its folder without following a link. How
    // many were moved.
    size_t RetryAtExit();

    // The batch, or null while there is none.
    const FileMoveBatch* Batch() const { return batch.get(); }
    // Failed moves of batches that are gone, kept for the end.
    const FileMoveList& RetryList() const { return retryList; }
    // Whether a move may be made at exit: both paths absolute, plain, and inside
    // the folders the launcher named.
    bool MayRetry(const FileMove& move) const;

private:
    void UpdateProgress();
    void KeepForRetry(FileMoveList moves);
    // The named folder that holds the path, or null.
    const std::string* FolderOf(std::string_view path) const;
    bool Retry(const FileMove& move) const;

    const ConfigView& config;
    PlayerDialogs& dialogs;
    FileMoveProgress& progress;
    std::unique_ptr<FileMoveBatch> batch;
    FileMoveList retryList;
    MoveBudget retryBudget;  // of retryList
    std::vector<std::string> folders;
    RepeatedLogLine notKeptLog;
};

}  // namespace kv
