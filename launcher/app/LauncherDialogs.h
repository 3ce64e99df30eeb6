#pragma once
#include "launcher/services/PlayerDialogs.h"
#include "launcher/services/UiThread.h"
#include "launcher/ui/GraphicsPromptDialog.h"
#include "launcher/ui/UpdateDialog.h"

namespace kv {

class AppExit;
class ConfigStore;
class DialogPlacement;
class PreferencesStore;

// The dialogs the launch and the client link ask for. This build has no options
// or confirm-quit dialog: those requests change nothing.
class LauncherDialogs : public PlayerDialogs {
public:
    LauncherDialogs(UiThread& ui, const ConfigStore& config, const PreferencesStore& texts, AppExit& exit,
                    DialogPlacement& placement, const GraphicsPromptDialog::Services& prompt,
                    const UpdateDialog::Services& update);

    void ShowError(const std::string& text) override;
    void ShowGraphicsPrompt(bool afterClient) override;
    void ShowOptions() override {}
    void ShowConfirmQuit() override {}
    bool ShowUpdate() override;
    void SetAnchor(int x, int y) override;

private:
    UiCalls calls;
    const ConfigStore& config;
    const PreferencesStore& texts;
    AppExit& exit;
    DialogPlacement& placement;
    const GraphicsPromptDialog::Services& prompt;
    const UpdateDialog::Services& update;
};

}  // namespace kv
