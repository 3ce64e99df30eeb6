#pragma once
#include <functional>

#include "launcher/app/Late.h"
#include "launcher/services/PlayerDialogs.h"
#include "launcher/services/UiThread.h"
#include "launcher/ui/ConfirmQuitDialog.h"
#include "launcher/ui/GraphicsPromptDialog.h"
#include "launcher/ui/MessageBoxQueue.h"
#include "launcher/ui/OptionsDialog.h"
#include "launcher/ui/OptionsDialogOpener.h"
#include "launcher/ui/UpdateDialog.h"

namespace kv {

class AppExit;
class ConfigView;
class DialogPlacement;
class PreferencesView;

// The dialogs the launch and the client link ask for.
class LauncherDialogs : public PlayerDialogs {
public:
    // What each dialog is opened with.
    struct Forms {
        const GraphicsPromptDialog::Services& prompt;
        const ConfirmQuitDialog::Services& confirmQuit;
        const OptionsDialog::Services& options;
        const UpdateDialog::Services& update;
    };

    // ending tells whether the launcher's end has begun: no box opens then,
    // nor an options dialog that waited for the graphics check.
    LauncherDialogs(UiThread& ui, const ConfigView& config, const PreferencesView& texts, AppExit& exit,
                    DialogPlacement& placement, std::function<bool()> ending);
    // The forms are made of parts that need these dialogs themselves (the
    // client link, the options' refusals): they are bound once made, before
    // any dialog is asked for.
    void Bind(const Forms& made) { forms.Bind(made); }

    void ShowError(const std::string& text) override;
    void ShowGraphicsPrompt(bool afterClient) override;
    void ShowInfo(const std::string& key) override;
    void DropWaitingBoxes() override;
    void ShowOptions() override;
    void ShowConfirmQuit() override;
    bool ShowUpdate() override;
    void SetAnchor(int x, int y) override;

private:
    UiCalls calls;
    const ConfigView& config;
    const PreferencesView& texts;
    AppExit& exit;
    DialogPlacement& placement;
    Late<const Forms> forms;
    MessageBoxQueue boxes;  // error and information boxes, one at a time
    OptionsDialogOpener options;
};

}  // namespace kv
