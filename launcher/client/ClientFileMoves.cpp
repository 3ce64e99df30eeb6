/*
 * Follows the client's file moves on the UI thread. Begin makes the batch when there is none, and
 * Queued, Result and End feed it and refresh the progress window. Once a result leaves the batch
 * finished, its pending moves go to the retry list and the batch is dropped. Moves join the retry
 * list only while retryBudget takes them; the rest are written to notKeptLog. RetryAtExit adds
 * what a live batch still holds, retries each move beneath the folders given at the handshake,
 * then clears the list and the budget.
 */
#include "launcher/client/ClientFileMoves.h"

#include <algorithm>

#include "launcher/services/FileMoveProgress.h"
#include "launcher/services/PlayerDialogs.h"
#include "libs/files/Path.h"
#include "libs/platform/LinkFreeEntry.h"

namespace kv {

ClientFileMoves::ClientFileMoves(const ConfigView& config, PlayerDialogs& dialogs, FileMoveProgress& progress)
    : config(config), dialogs(dialogs), progress(progress) {}

void ClientFileMoves::Begin() {
    if (!batch)
        batch = std::make_unique<FileMoveBatch>();
    // A Begin while a batch exists reuses it; the moves its Begin hands back go to the retry list
    // under the budget.
    KeepForRetry(batch->Begin());
}

void ClientFileMoves::Queued(const std::string& source, const std::string& target) {
    // Events that come without a Begin before them are ignored.
    if (!batch)
        return;
    switch (batch->Queue(source, target)) {
    case MoveKept::Kept: break;
    case MoveKept::PathTooLong:
        notKeptLog.Write("a move with a path longer than the system allows is not kept for the retry at exit");
        break;
    case MoveKept::ListFull: notKeptLog.Write("too many moves: one is not kept for the retry at exit"); break;
    }
    UpdateProgress();
}

void ClientFileMoves::Result(int runtimeError, int windowsError, const std::string& source, const std::string& target) {
    if (!batch)
        return;
    // Either error code being nonzero marks the move as failed.
    const bool failed = runtimeError != 0 || windowsError != 0;
    batch->Result(failed, source, target);
    UpdateProgress();
    if (batch->Finished()) {
        // Complete through a result: the batch goes, its failed moves stay for the end.
        KeepForRetry(batch->TakePending());
        batch.reset();
        progress.Close();
    }
    // The box is shown even when the batch was just dropped, since its text comes from the config
    // and the codes, not from the batch.
    if (failed)
        dialogs.ShowError(FileMoveBatch::ErrorText(config, runtimeError, windowsError, source));
}

void ClientFileMoves::End() {
    if (!batch)
        return;
    batch->End();
    UpdateProgress();
}

bool ClientFileMoves::Running() const {
    return batch && batch->Running();
}

void ClientFileMoves::FoldersGiven(const std::string& cacheFolder, const std::string& userFolder) {
    // Relative or non-plain folders are skipped, and a folder already listed is not added again: a
    // cache and user folder both "/g" make one entry.
    for (const std::string& folder : {cacheFolder, userFolder})
        if (IsPlainAbsolutePath(folder) && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
}

void ClientFileMoves::UpdateProgress() {
    // Otherwise failed moves count as handled: 3 done and 1 failed of 10 shows 4 of 10.
    if (batch->Finish())
        progress.Close();
    else
        progress.Show(batch->Done() + batch->Failed(), batch->Total());
}

void ClientFileMoves::KeepForRetry(FileMoveList moves) {
    for (FileMove& move : moves) {
        // Moves the budget refuses are lost for the retry and only logged.
        if (retryBudget.Take(move.source, move.target))
            retryList.push_back(std::move(move));
        else
            notKeptLog.Write("too many failed moves: one is not kept for the retry at exit");
    }
}

const std::string* ClientFileMoves::FolderOf(std::string_view path) const {
    if (!IsPlainAbsolutePath(path))
        return nullptr;
    const auto found = std::find_if(folders.begin(), folders.end(),
                                    [&](const std::string& folder) { return IsPathInside(path, folder); });
    // The first named folder, in the order given, that holds the path.
    return found == folders.end() ? nullptr : &*found;
}

bool ClientFileMoves::MayRetry(const FileMove& move) const {
    return FolderOf(move.source) && FolderOf(move.target);
}

bool ClientFileMoves::Retry(const FileMove& move) const {
    const std::string* sourceFolder = FolderOf(move.source);
    const std::string* targetFolder = FolderOf(move.target);
    if (!sourceFolder || !targetFolder)
        return false;
    // The path below its folder; empty for the folder itself.
    const auto below = [](std::string_view path, const std::string& folder) {
        // With folder "/h/c" and path "/h/c//x/y", the prefix cut leaves "//x/y" and the loop
        // leaves "x/y".
        path.remove_prefix(std::min(path.size(), folder.size()));
        while (!path.empty() && path.front() == '/')
            path.remove_prefix(1);
        return path;
    };
    const LinkFreeEntry source(*sourceFolder, below(move.source, *sourceFolder));
    const LinkFreeEntry target(*targetFolder, below(move.target, *targetFolder));
    return source.MoveTo(target);
}

size_t ClientFileMoves::RetryAtExit() {
    // Pending moves of a live batch join the list before it goes.
    if (batch)
        KeepForRetry(batch->TakePending());
    batch.reset();
    size_t moved = 0;
    for (const FileMove& move : retryList)
        if (Retry(move))
            ++moved;
    // List and budget are cleared together, so a second call retries nothing.
    retryList.clear();
    retryBudget.Clear();
    return moved;
}

}  // namespace kv
