#pragma once
#include <vector>

#include <wx/modalhook.h>

class wxDialog;
class wxWindow;

namespace kv {

// A window that gives way to modal dialogs: told as the first one opens
// (before it is shown) and once the last has closed. UI thread.
class ModalDialogWatcher {
public:
    virtual ~ModalDialogWatcher() = default;
    virtual void FirstModalOpens(wxDialog& dialog) = 0;
    virtual void LastModalClosed() = 0;
};

// The modal dialogs the UI library runs, innermost last, through the one hook
// of the process. A picker's folder chooser runs in a loop of its own inside
// the button's handler, so the options dialog must end it before it goes; the
// moving-files dialog, on top of every window, gives way to message boxes.
class ModalDialogs : public wxModalDialogHook {
public:
    static ModalDialogs& Instance();

    // The open modal dialog whose parent is owner, or null.
    wxDialog* ChildOf(const wxWindow* owner) const;
    bool AnyOpen() const { return !open.empty(); }
    // The open modal dialogs, innermost last.
    const std::vector<wxDialog*>& Open() const { return open; }
    // One watcher at a time; null for none. It unwatches itself before it goes.
    void Watch(ModalDialogWatcher* watcher) { this->watcher = watcher; }
    ModalDialogWatcher* Watcher() const { return watcher; }

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    std::vector<wxDialog*> open;
    ModalDialogWatcher* watcher = nullptr;
};

}  // namespace kv
