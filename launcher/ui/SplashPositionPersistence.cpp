/*
 * Stores the window's top-left corner as two integers and restores it only when that point lies on
 * a display.
 */
#include "launcher/ui/SplashPositionPersistence.h"

#include <wx/display.h>

namespace kv {

void SplashPositionPersistence::Save() const {
    const wxPoint position = Window()->GetPosition();
    SaveValue("x", position.x);
    SaveValue("y", position.y);
}

bool SplashPositionPersistence::Restore() {
    int x = 0;
    int y = 0;
    if (!RestoreValue("x", &x) || !RestoreValue("y", &y))
        return false;
    // wxSIZE_ALLOW_MINUS_ONE lets -1 stand as a real coordinate instead of meaning "keep".
    if (wxDisplay::GetFromPoint(wxPoint(x, y)) != wxNOT_FOUND)
        Window()->Move(x, y, wxSIZE_ALLOW_MINUS_ONE);
    return true;
}

}  // namespace kv
