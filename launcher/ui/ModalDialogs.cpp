#include "launcher/ui/ModalDialogs.h"

#include <algorithm>

#include <wx/dialog.h>
#include <wx/msgdlg.h>

#include "libs/platform/ToolkitBoxCentring.h"

namespace kv {

ModalDialogs& ModalDialogs::Instance() {
    static ModalDialogs* hook = [] {
        auto* made = new ModalDialogs;  // lives as long as the process: the UI library keeps it
        made->Register();
        return made;
    }();
    return *hook;
}

ModalDialogs::ModalDialogs() = default;
ModalDialogs::~ModalDialogs() = default;

wxDialog* ModalDialogs::ChildOf(const wxWindow* owner) const {
    for (wxDialog* dialog : open)
        if (dialog->GetParent() == owner)
            return dialog;
    return nullptr;
}

void ModalDialogs::Watch(ModalDialogWatcher& watcher) {
    if (std::find(watchers.begin(), watchers.end(), &watcher) == watchers.end())
        watchers.push_back(&watcher);
}

void ModalDialogs::Unwatch(ModalDialogWatcher& watcher) {
    std::erase(watchers, &watcher);
}

int ModalDialogs::Enter(wxDialog* dialog) {
    open.push_back(dialog);
    // A watcher may change the box's parent; a copy, as one may also unwatch.
    const std::vector<ModalDialogWatcher*> told = watchers;
    for (ModalDialogWatcher* watcher : told)
        watcher->ModalOpens(*dialog);
    // The UI library has dropped a parent that is not on the screen by now.
    if (dynamic_cast<wxMessageDialogBase*>(dialog) != nullptr && dialog->GetParent() == nullptr)
        centring = std::make_unique<ToolkitBoxCentring>();
    return wxID_NONE;
}

void ModalDialogs::Exit(wxDialog* dialog) {
    std::erase(open, dialog);
    centring.reset();  // once shown, a box stays where it was placed
    if (!open.empty())
        return;
    const std::vector<ModalDialogWatcher*> told = watchers;
    for (ModalDialogWatcher* watcher : told)
        watcher->LastModalClosed();
}

}  // namespace kv
