#include "launcher/ui/OptionsDialogOpener.h"

#include "launcher/services/GraphicsModeSource.h"

#include <utility>

namespace kv {

OptionsDialogOpener::OptionsDialogOpener(UiThread& ui, std::function<bool()> endBegun)
    : calls(ui), endBegun(std::move(endBegun)) {}

void OptionsDialogOpener::Open(const OptionsDialog::Services& services) {
    if (waiting)
        return;
    if (ShowOptionsDialog(services) != OptionsRequest::AwaitsGraphicsCheck)
        return;
    waiting = true;
    // The check's thread only posts: the opening runs here, on the UI thread,
    // and not at all once this opener is gone.
    services.graphics.CheckInBackground(calls.Deferred([this, services] { OpenChecked(services); }));
}

void OptionsDialogOpener::OpenChecked(const OptionsDialog::Services& services) {
    waiting = false;
    // Without an answer the check was abandoned: the launcher is ending.
    if (endBegun() || !services.graphics.CheckedMode())
        return;
    // The refusals are asked again: what holds now counts.
    ShowOptionsDialog(services);
}

}  // namespace kv
