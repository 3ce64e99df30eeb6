#include "launcher/ui/LoopUnwinder.h"

#include "launcher/ui/ModalDialogs.h"
#include "libs/platform/ToolkitDialog.h"
#include "libs/platform/ToolkitLoop.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

namespace kv {

LoopUnwinder::LoopUnwinder() = default;

LoopUnwinder::~LoopUnwinder() = default;

bool LoopUnwinder::AtMainLoop() {
    if (ModalDialogs::Instance().AnyOpen() || ToolkitLoopDepth() > 1)
        return false;
    // Without a main loop of the UI library's (tests run their own) the
    // toolkit's depth tells alone.
    const wxEventLoopBase* main = wxTheApp != nullptr ? wxTheApp->GetMainLoop() : nullptr;
    const wxEventLoopBase* active = wxEventLoopBase::GetActive();
    return main == nullptr || active == nullptr || active == main;
}

void LoopUnwinder::EndLoopsThen(std::function<void()> done) {
    waiting.push_back(std::move(done));
    if (AtMainLoop()) {
        RunWaiting();
        return;
    }
    EndLoops();
    if (!timer) {
        timer = std::make_unique<wxTimer>();
        timer->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Look(); });
    }
    // Looked at from whichever loop runs then: the main loop once the others
    // have returned.
    if (!timer->IsRunning())
        timer->Start(kLookMs);
}

void LoopUnwinder::Look() {
    if (AtMainLoop())
        RunWaiting();
    else
        EndLoops();  // one that opened since, or a loop that an ended one ran in
}

void LoopUnwinder::RunWaiting() {
    if (timer)
        timer->Stop();
    ended.clear();
    std::vector<std::function<void()>> due;
    due.swap(waiting);
    for (std::function<void()>& call : due)
        call();
}

void LoopUnwinder::EndLoops() {
    const std::vector<wxDialog*> open = ModalDialogs::Instance().Open();
    std::erase_if(ended,
                  [&open](wxDialog* dialog) { return std::find(open.begin(), open.end(), dialog) == open.end(); });
    // Each loop returns once the code that runs now has returned to it; the
    // innermost goes first. A dialog is told once: told again while it
    // unwinds, it would end a second time.
    for (auto dialog = open.rbegin(); dialog != open.rend(); ++dialog) {
        if (std::find(ended.begin(), ended.end(), *dialog) != ended.end())
            continue;
        ended.push_back(*dialog);
        if ((*dialog)->IsModal())
            (*dialog)->EndModal(wxID_CANCEL);
        else
            AnswerToolkitDialog((*dialog)->GetHandle());  // the toolkit's own box: only it can end it
    }
    if (!open.empty())
        return;
    // A loop of no dialog's: the innermost of the UI library's, when it is
    // nested (the toolkit's own loops end only with what runs them).
    const wxEventLoopBase* main = wxTheApp != nullptr ? wxTheApp->GetMainLoop() : nullptr;
    wxEventLoopBase* active = wxEventLoopBase::GetActive();
    if (active != nullptr && active != main && active->IsRunning() && ToolkitLoopDepth() > 1)
        active->ScheduleExit(wxID_CANCEL);
}

}  // namespace kv
