#pragma once
#include "launcher/services/PlayerDialogs.h"
#include "launcher/services/UiThread.h"
#include "launcher/ui/ConfirmQuitDialog.h"
#include "launcher/ui/GraphicsPromptDialog.h"
#include "launcher/ui/OptionsDialog.h"

namespace kv {

class AppExit;
class ConfigStore;
class DialogPlacement;
class PreferencesStore;

// The dialogs the launch and the client link ask for. This build has no update
// dialog: that request changes nothing.
class LauncherDialogs : public PlayerDialogs {
public:
    LauncherDialogs(UiThread& ui, const ConfigStore& config, const PreferencesStore& texts, AppExit& exit,
                    DialogPlacement& placement, const GraphicsPromptDialog::Services& prompt,
                    const ConfirmQuitDialog::Services& confirmQuit, const OptionsDialog::Services& options);

    void ShowError(const std::string& text) override;
    void ShowGraphicsPrompt(bool afterClient) override;
    void ShowInfo(const std::string& key) override;
    void ShowOptions() override;
    void ShowConfirmQuit() override;
    bool ShowUpdate() override { return false; }
    void SetAnchor(int x, int y) override;

private:
    UiCalls calls;
    const ConfigStore& config;
    const PreferencesStore& texts;
    AppExit& exit;
    DialogPlacement& placement;
    const GraphicsPromptDialog::Services& prompt;
    const ConfirmQuitDialog::Services& confirmQuit;
    const OptionsDialog::Services& options;
};

}  // namespace kv
