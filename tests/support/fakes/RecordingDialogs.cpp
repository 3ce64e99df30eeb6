/*
 * Logs every dialog request; error and information texts are also kept under a mutex. ShowError
 * tracks how deeply error boxes nest, and ShowUpdate answers as the test set it.
 */
#include "support/fakes/RecordingDialogs.h"

#include <algorithm>
#include <utility>

namespace kv {

void RecordingDialogs::ShowError(const std::string& text) {
    {
        std::lock_guard lock(mutex);
        errors.push_back(text);
    }
    log.Record("Dialogs.ShowError " + text);
    // errorNesting counts the boxes open now and deepestNesting keeps its highest value, so a
    // ShowError made from whileErrorOpen leaves 2.
    deepestNesting = std::max(deepestNesting.load(), ++errorNesting);
    // exchange clears the hook before it runs, so a nested ShowError called from it finds nothing
    // to run and the hook fires only once.
    if (std::function<void()> call = std::exchange(whileErrorOpen, nullptr))
        call();
    --errorNesting;
}

void RecordingDialogs::ShowInfo(const std::string& key) {
    {
        std::lock_guard lock(mutex);
        infos.push_back(key);
    }
    log.Record("Dialogs.ShowInfo " + key);
}

void RecordingDialogs::ShowGraphicsPrompt(bool afterClient) {
    log.Record(std::string("Dialogs.ShowGraphicsPrompt ") + (afterClient ? "true" : "false"));
}

void RecordingDialogs::ShowOptions() {
    log.Record("Dialogs.ShowOptions");
}

void RecordingDialogs::ShowConfirmQuit() {
    log.Record("Dialogs.ShowConfirmQuit");
}

bool RecordingDialogs::ShowUpdate() {
    ++updatesShown;
    log.Record("Dialogs.ShowUpdate");
    // Read once, so the answer given and the value returned agree even if another thread changes
    // updateOffered.
    const bool offered = updateOffered;
    // answerUpdate runs only when an update is offered, since only then is there a dialog to
    // answer.
    if (offered && answerUpdate)
        answerUpdate();
    return offered;
}

void RecordingDialogs::SetAnchor(int x, int y) {
    log.Record("Dialogs.SetAnchor " + std::to_string(x) + " " + std::to_string(y));
}

std::vector<std::string> RecordingDialogs::Errors() const {
    std::lock_guard lock(mutex);
    return errors;
}

std::vector<std::string> RecordingDialogs::Infos() const {
    std::lock_guard lock(mutex);
    return infos;
}

void RecordingDialogs::ClearBoxes() {
    std::lock_guard lock(mutex);
    errors.clear();
    // Only the kept texts are cleared; the log keeps its entries.
    infos.clear();
}

}  // namespace kv
