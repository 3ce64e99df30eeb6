#include "launcher/app/AppExit.h"

#include <wx/app.h>
#include <wx/dialog.h>

namespace kv {

AppExit::AppExit(UiThread& ui, std::function<void()> closeWindows) : calls(ui), closeWindows(std::move(closeWindows)) {}

void AppExit::Exit() {
    if (!calls.OnUiThread()) {
        calls.Post([this] { Exit(); });
        return;
    }
    ending = true;
    // A deferred exit that arrives while a message box is open waits for it.
    if (gate.ExitRequested())
        ExitNow();
}

int AppExit::ShowModal(wxDialog& dialog) {
    gate.BoxOpened();
    const int answer = dialog.ShowModal();
    if (gate.BoxClosed())
        ExitNow();
    return answer;
}

void AppExit::ExitNow() {
    closeWindows();
    if (wxTheApp != nullptr)
        wxTheApp->ExitMainLoop();
}

}  // namespace kv
