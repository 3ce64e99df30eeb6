/*
 * Carries out the dialogs the launch and the client link ask for. A call made off the UI thread
 * posts itself back there and returns, so the work always runs on the UI thread. Error and
 * information boxes wait their turn in the box queue. The options, graphics-prompt, confirm-quit
 * and update dialogs open with the forms bound after construction.
 */
#include "launcher/app/LauncherDialogs.h"

#include "launcher/app/AppExit.h"
#include "launcher/config/ConfigView.h"
#include "launcher/settings/BuiltinText.h"
#include "launcher/settings/PreferencesView.h"
#include "launcher/ui/DialogPlacement.h"

#include <wx/msgdlg.h>

namespace kv {

// ending is copied into the box queue before it is moved into the options opener; the members are
// built in declaration order, so boxes must stay declared before options.
LauncherDialogs::LauncherDialogs(UiThread& ui, const ConfigView& config, const PreferencesView& texts, AppExit& exit,
                                 DialogPlacement& placement, std::function<bool()> ending)
    : calls(ui),
      config(config),
      texts(texts),
      exit(exit),
      placement(placement),
      boxes(ui, ending),
      options(ui, std::move(ending)) {}

void LauncherDialogs::ShowError(const std::string& text) {
    if (!calls.OnUiThread()) {
        calls.Post([this, text] { ShowError(text); });
        return;
    }
    // The box is only built when the queue runs this callback, and text doubles as the queue's
    // key. MessageString maps a configuration key to its message, and the box sits over the
    // placement's current parent.
    boxes.Show(text, [this, text] {
        // The text may also be a configuration message key.
        wxMessageDialog box(placement.Parent(), config.MessageString(text),
                            wxString::FromUTF8(texts.Text(BuiltinTextId::Error)), wxOK | wxICON_ERROR | wxCENTRE);
        exit.ShowModal(box);
    });
}

void LauncherDialogs::ShowInfo(const std::string& key) {
    if (!calls.OnUiThread()) {
        calls.Post([this, key] { ShowInfo(key); });
        return;
    }
    boxes.Show(key, [this, key] {
        // Unlike the error box, this one has no parent window, and its title is the
        // configuration's "message" text.
        wxMessageDialog box(nullptr, config.MessageString(key), config.MessageString("message"),
                            wxOK | wxICON_INFORMATION);
        exit.ShowModal(box);
    });
}

void LauncherDialogs::DropWaitingBoxes() {
    if (!calls.OnUiThread()) {
        calls.Post([this] { DropWaitingBoxes(); });
        return;
    }
    boxes.DropWaiting("the client has ended");
}

void LauncherDialogs::ShowOptions() {
    if (!calls.OnUiThread()) {
        calls.Post([this] { ShowOptions(); });
        return;
    }
    // forms is read through Late, so Bind must have run before the first request reaches here.
    options.Open(forms->options);
}

void LauncherDialogs::ShowGraphicsPrompt(bool afterClient) {
    kv::ShowGraphicsPrompt(forms->prompt, afterClient);
}

void LauncherDialogs::ShowConfirmQuit() {
    if (!calls.OnUiThread()) {
        calls.Post([this] { ShowConfirmQuit(); });
        return;
    }
    ConfirmQuitDialog::Open(forms->confirmQuit);
}

bool LauncherDialogs::ShowUpdate() {
    ShowUpdateDialog(forms->update);
    return true;
}

void LauncherDialogs::SetAnchor(int x, int y) {
    placement.SetAnchor(x, y);
}

}  // namespace kv
