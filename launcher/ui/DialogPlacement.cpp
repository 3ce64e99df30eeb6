#include "launcher/ui/DialogPlacement.h"

#include <wx/dialog.h>

#include "launcher/services/ClientLinkView.h"
#include "launcher/ui/LauncherWindow.h"

namespace kv {

DialogPlacement::DialogPlacement(const ClientLinkView& link) : link(link) {}

void DialogPlacement::SetAnchor(int x, int y) {
    anchorX = x;
    anchorY = y;
}

void DialogPlacement::Place(wxDialog& dialog) const {
    const bool clientWindowUp = link.Facts().clientWindowUp;
    const int32_t x = anchorX;
    const int32_t y = anchorY;
    if (x != 0 && y != 0 && clientWindowUp) {
        const wxSize size = dialog.GetSize();
        dialog.Move(x - size.GetWidth() / 2, y - size.GetHeight() / 2);
    } else {
        dialog.Centre(wxBOTH);
    }
}

wxWindow* DialogPlacement::Parent() const {
    return LauncherWindow::DialogParent();
}

}  // namespace kv
