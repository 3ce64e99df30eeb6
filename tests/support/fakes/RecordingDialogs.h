#pragma once
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "launcher/services/PlayerDialogs.h"
#include "support/fakes/Recording.h"

namespace kv {

// The player's dialogs, none of them shown: each call logged as
// "Dialogs.<member> <arguments>", the texts of the error and information
// boxes kept. Any thread.
class RecordingDialogs : public PlayerDialogs, public Recording {
public:
    using Recording::Recording;
    void ShowError(const std::string& text) override;
    void ShowInfo(const std::string& key) override;
    void DropWaitingBoxes() override {}
    void ShowGraphicsPrompt(bool afterClient) override;
    void ShowOptions() override;
    void ShowConfirmQuit() override;
    bool ShowUpdate() override;
    void SetAnchor(int x, int y) override;

    std::vector<std::string> Errors() const;
    std::vector<std::string> Infos() const;
    void ClearBoxes();
    int UpdatesShown() const { return updatesShown; }
    // The most error boxes open at once (a box opened while another is open nests).
    int DeepestErrorNesting() const { return deepestNesting; }

    // Runs once, while the next error box is open, as a modal loop delivers
    // other work meanwhile.
    std::function<void()> whileErrorOpen;
    // Whether this build has an update dialog to show, and the player's answer,
    // given as it opens.
    std::atomic<bool> updateOffered{false};
    std::function<void()> answerUpdate;

private:
    mutable std::mutex mutex;
    std::vector<std::string> errors;
    std::vector<std::string> infos;
    std::atomic<int> updatesShown{0};
    std::atomic<int> errorNesting{0};
    std::atomic<int> deepestNesting{0};
};

}  // namespace kv
