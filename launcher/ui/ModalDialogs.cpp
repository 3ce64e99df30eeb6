#include "launcher/ui/ModalDialogs.h"

#include <algorithm>

#include <wx/dialog.h>

namespace kv {

ModalDialogs& ModalDialogs::Instance() {
    static ModalDialogs* hook = [] {
        auto* made = new ModalDialogs;  // lives as long as the process: the UI library keeps it
        made->Register();
        return made;
    }();
    return *hook;
}

wxDialog* ModalDialogs::ChildOf(const wxWindow* owner) const {
    for (wxDialog* dialog : open)
        if (dialog->GetParent() == owner)
            return dialog;
    return nullptr;
}

int ModalDialogs::Enter(wxDialog* dialog) {
    open.push_back(dialog);
    if (open.size() == 1 && watcher)
        watcher->FirstModalOpens(*dialog);
    return wxID_NONE;
}

void ModalDialogs::Exit(wxDialog* dialog) {
    std::erase(open, dialog);
    if (open.empty() && watcher)
        watcher->LastModalClosed();
}

}  // namespace kv
