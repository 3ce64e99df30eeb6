#include "launcher/client/ClientFileMoves.h"

#include <algorithm>
#include <iterator>

#include "launcher/services/FileMoveProgress.h"
#include "launcher/services/PlayerDialogs.h"
#include "libs/files/FileSystem.h"
#include "libs/files/Path.h"

namespace kv {

ClientFileMoves::ClientFileMoves(const ConfigView& config, PlayerDialogs& dialogs, FileMoveProgress& progress)
    : config(config), dialogs(dialogs), progress(progress) {}

void ClientFileMoves::Begin() {
    if (!batch)
        batch = std::make_unique<FileMoveBatch>();
    KeepForRetry(batch->Begin());
}

void ClientFileMoves::Queued(const std::string& source, const std::string& target) {
    if (!batch)
        return;
    batch->Queue(source, target);
    UpdateProgress();
}

void ClientFileMoves::Result(int runtimeError, int windowsError, const std::string& source, const std::string& target) {
    if (!batch)
        return;
    const bool failed = runtimeError != 0 || windowsError != 0;
    batch->Result(failed, source, target);
    if (failed)
        errorTexts.push_back(FileMoveBatch::ErrorText(config, runtimeError, windowsError, source));
    UpdateProgress();
    if (batch->Finished()) {
        // Complete through a result: the batch goes, its failed moves stay for the end.
        KeepForRetry(batch->TakePending());
        batch.reset();
        progress.Close();
    }
    ShowErrors();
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
    for (const std::string& folder : {cacheFolder, userFolder})
        if (IsPlainAbsolutePath(folder) && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
}

void ClientFileMoves::UpdateProgress() {
    if (batch->Finish())
        progress.Close();
    else
        progress.Show(batch->Done() + batch->Failed(), batch->Total());
}

void ClientFileMoves::KeepForRetry(FileMoveList moves) {
    std::move(moves.begin(), moves.end(), std::back_inserter(retryList));
}

void ClientFileMoves::ShowErrors() {
    if (showingErrors)
        return;  // the open box's loop shows this one next
    showingErrors = true;
    while (!errorTexts.empty()) {
        const std::string text = std::move(errorTexts.front());
        errorTexts.pop_front();
        dialogs.ShowError(text);
    }
    showingErrors = false;
}

bool ClientFileMoves::MayRetry(const FileMove& move) const {
    const auto inside = [this](std::string_view path) {
        return IsPlainAbsolutePath(path) && std::any_of(folders.begin(), folders.end(), [&](const std::string& folder) {
                   return IsPathInside(path, folder);
               });
    };
    return inside(move.source) && inside(move.target);
}

size_t ClientFileMoves::RetryAtExit() {
    if (batch)
        KeepForRetry(batch->TakePending());
    batch.reset();
    size_t moved = 0;
    for (const FileMove& move : retryList)
        if (MayRetry(move) && MovePath(std::string(move.source), std::string(move.target)))
            ++moved;
    retryList.clear();
    return moved;
}

}  // namespace kv
