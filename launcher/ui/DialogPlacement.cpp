/*
 * Places the launcher's dialogs. Place centres a dialog on the anchor point stored by SetAnchor
 * while the client's window is up, and otherwise on the screen. PlaceApart moves a dialog that is
 * already shown off other rectangles. The anchor lives in two atomics, so any thread may set it
 * while the UI thread reads it; the two coordinates are read one after the other. ApartFrom only
 * works on rectangles, and PlaceApart adds the display's work area and the move.
 */
#include "launcher/ui/DialogPlacement.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include <wx/dialog.h>
#include <wx/display.h>

#include "launcher/services/ClientLinkView.h"
#include "launcher/ui/LauncherWindow.h"

namespace kv {

namespace {

// c within [low, high]; low when the range is empty (the window is larger
// than the area: its top or left edge stays visible).
int Within(int c, int low, int high) {
    // For example c = 5, low = 0, high = -10 gives max(0, -10) = 0.
    return std::max(low, std::min(c, high));
}

// Sums each intersection separately, so a region under two of the others counts twice. The 64-bit
// products keep large rectangles from overflowing.
int64_t CoveredArea(const wxRect& frame, const std::vector<wxRect>& others) {
    int64_t area = 0;
    for (const wxRect& other : others) {
        const wxRect common = frame.Intersect(other);
        if (!common.IsEmpty())
            area += static_cast<int64_t>(common.width) * common.height;
    }
    return area;
}

}  // namespace

DialogPlacement::DialogPlacement(const ClientLinkView& link) : link(link) {}

void DialogPlacement::SetAnchor(int x, int y) {
    anchorX = x;
    anchorY = y;
}

void DialogPlacement::Place(wxDialog& dialog) const {
    const bool clientWindowUp = link.Facts().clientWindowUp;
    const int32_t x = anchorX;
    const int32_t y = anchorY;
    // A zero in either coordinate means no anchor. For example, an anchor of (640, 0) centres the
    // dialog on the screen.
    if (x != 0 && y != 0 && clientWindowUp) {
        const wxSize size = dialog.GetSize();
        // Puts the dialog's centre on the anchor: a 400x200 dialog at (640, 480) moves to (440,
        // 380).
        dialog.Move(x - size.GetWidth() / 2, y - size.GetHeight() / 2);
    } else {
        dialog.Centre(wxBOTH);
    }
}

wxWindow* DialogPlacement::Parent() const {
    return LauncherWindow::DialogParent();
}

void DialogPlacement::PlaceApart(wxDialog& dialog, const wxRect& frame, const std::vector<wxRect>& others) const {
    const wxRect area = wxDisplay(&dialog).GetClientArea();
    const wxPoint place = ApartFrom(frame, others, area);
    if (place != frame.GetPosition())
        dialog.Move(place);
}

// Trace: frame (100,100,200x100), one other (150,150,100x100), area (0,0,1000x800). The frame
// covers 100x50 = 5000. Above gives y = 150-100-8 = 42, covering 0 at distance 58. Below and right
// give 258, covering 0 at distance 158. Left clamps x from -58 to 0 and still covers 2500. Result:
// (100, 42).
wxPoint DialogPlacement::ApartFrom(const wxRect& frame, const std::vector<wxRect>& others, const wxRect& area) {
    if (CoveredArea(frame, others) == 0)
        return frame.GetPosition();
    const int w = frame.width;
    const int h = frame.height;
    std::vector<wxPoint> places{frame.GetPosition()};
    for (const wxRect& other : others) {
        places.emplace_back(frame.x, other.y - h - kGap);            // above
        places.emplace_back(frame.x, other.GetBottom() + 1 + kGap);  // below
        places.emplace_back(other.x - w - kGap, frame.y);            // left
        places.emplace_back(other.GetRight() + 1 + kGap, frame.y);   // right
    }
    wxPoint best = frame.GetPosition();
    int64_t bestCovered = INT64_MAX;
    int64_t bestDistance = INT64_MAX;
    for (wxPoint place : places) {
        // The high bound keeps the whole window inside the area; Within falls back to the area's
        // left or top edge when the window is wider or taller.
        place.x = Within(place.x, area.x, area.GetRight() + 1 - w);
        place.y = Within(place.y, area.y, area.GetBottom() + 1 - h);
        const int64_t covered = CoveredArea(wxRect(place, frame.GetSize()), others);
        const int64_t distance = std::abs(int64_t{place.x} - frame.x) + std::abs(int64_t{place.y} - frame.y);
        // Less covered area wins first, then the shorter move. Ties keep the earlier candidate, so
        // the current position wins when nothing moves it closer.
        if (covered < bestCovered || (covered == bestCovered && distance < bestDistance)) {
            best = place;
            bestCovered = covered;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace kv
