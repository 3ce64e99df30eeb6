#pragma once
#include <memory>
#include <vector>

#include <wx/modalhook.h>

class wxDialog;
class wxWindow;

namespace kv {

class ToolkitBoxCentring;

// A window that gives way to modal dialogs: told as each opens (before it is
// shown) and once the last has closed. UI thread.
class ModalDialogWatcher {
public:
    virtual ~ModalDialogWatcher() = default;
    virtual void ModalOpens(wxDialog& dialog) = 0;
    virtual void LastModalClosed() = 0;
};

// The modal dialogs the UI library runs, innermost last, through the one hook
// of the process. A picker's folder chooser runs in a loop of its own inside
// the button's handler, so the options dialog must end it before it goes; the
// launcher's modeless dialogs give way to message boxes. A message box
// without a parent on the screen (the loading window is hidden while the
// client's window is up) opens centred on the screen.
class ModalDialogs : public wxModalDialogHook {
public:
    static ModalDialogs& Instance();

    // The open modal dialog whose parent is owner, or null.
    wxDialog* ChildOf(const wxWindow* owner) const;
    bool AnyOpen() const { return !open.empty(); }
    // The open modal dialogs, innermost last.
    const std::vector<wxDialog*>& Open() const { return open; }
    // A watcher unwatches itself before it goes.
    void Watch(ModalDialogWatcher& watcher);
    void Unwatch(ModalDialogWatcher& watcher);

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    ModalDialogs();
    ~ModalDialogs() override;

    std::vector<wxDialog*> open;
    std::vector<ModalDialogWatcher*> watchers;
    std::unique_ptr<ToolkitBoxCentring> centring;  // for the box about to be shown
};

}  // namespace kv
