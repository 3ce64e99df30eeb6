#include "launcher/app/LauncherDialogs.h"

#include "launcher/app/AppExit.h"
#include "launcher/launch/ConfigStore.h"
#include "launcher/settings/BuiltinText.h"
#include "launcher/settings/PreferencesStore.h"
#include "launcher/ui/DialogPlacement.h"

#include <wx/msgdlg.h>

namespace kv {

LauncherDialogs::LauncherDialogs(UiThread& ui, const ConfigStore& config, const PreferencesStore& texts, AppExit& exit,
                                 DialogPlacement& placement, const GraphicsPromptDialog::Services& prompt,
                                 const UpdateDialog::Services& update)
    : calls(ui), config(config), texts(texts), exit(exit), placement(placement), prompt(prompt), update(update) {}

void LauncherDialogs::ShowError(const std::string& text) {
    if (!calls.OnUiThread()) {
        calls.Post([this, text] { ShowError(text); });
        return;
    }
    // The text may also be a configuration message key.
    wxMessageDialog box(placement.Parent(), config.MessageString(text),
                        wxString::FromUTF8(texts.Text(BuiltinTextId::Error)), wxOK | wxICON_ERROR | wxCENTRE);
    exit.ShowModal(box);
}

void LauncherDialogs::ShowGraphicsPrompt(bool afterClient) {
    kv::ShowGraphicsPrompt(prompt, afterClient);
}

bool LauncherDialogs::ShowUpdate() {
    ShowUpdateDialog(update);
    return true;
}

void LauncherDialogs::SetAnchor(int x, int y) {
    placement.SetAnchor(x, y);
}

}  // namespace kv
