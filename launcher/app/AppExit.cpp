#include "launcher/app/AppExit.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/dialog.h>

#include "libs/platform/ToolkitDialog.h"

namespace kv {

namespace {

// Answers an open box as its OK button would. The UI library's message boxes
// are the toolkit's own dialogs, which only the toolkit can answer.
void AnswerWithOk(wxDialog& box) {
    if (box.IsModal())
        box.EndModal(wxID_OK);
    else
        AnswerToolkitDialog(box.GetHandle());
}

}  // namespace

AppExit::AppExit(UiThread& ui, std::function<void()> closeWindows) : calls(ui), closeWindows(std::move(closeWindows)) {}

void AppExit::Exit() {
    ending = true;  // from now on, whatever thread asks for a box
    if (!calls.OnUiThread()) {
        calls.Post([this] { Exit(); });
        return;
    }
    // A deferred exit that arrives while a message box is open waits for it.
    if (gate.ExitRequested())
        ExitNow();
}

int AppExit::ShowModal(wxDialog& dialog) {
    if (sessionEnding || unwinder.Waiting())
        return wxID_OK;
    gate.BoxOpened();
    boxes.push_back(&dialog);
    const int answer = dialog.ShowModal();
    std::erase(boxes, &dialog);
    if (gate.BoxClosed())
        ExitNow();
    return answer;
}

void AppExit::EndSession() {
    sessionEnding = true;
    ending = true;
    // Each box's own loop returns once the code that runs now has returned to
    // it; the innermost goes first.
    for (auto box = boxes.rbegin(); box != boxes.rend(); ++box)
        AnswerWithOk(**box);
}

void AppExit::ExitNow() {
    // Under a nested loop the windows would be freed while the code that runs
    // the loop still uses them: they go once it has returned.
    if (unwinder.Waiting())
        return;  // asked for already
    unwinder.EndLoopsThen([this] {
        closeWindows();
        if (wxTheApp != nullptr)
            wxTheApp->ExitMainLoop();
    });
}

}  // namespace kv
