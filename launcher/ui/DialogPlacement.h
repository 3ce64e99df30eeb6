#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include <wx/gdicmn.h>

class wxDialog;
class wxWindow;

namespace kv {

class ClientLinkView;

// Where the launcher's dialogs open: centred on the point the client reports while
// the client's window is up, else centred on the screen; parented to the loading
// window (or its overlay) while there is one.
class DialogPlacement {
public:
    explicit DialogPlacement(const ClientLinkView& link);

    // The client's anchor point in screen coordinates; any thread. A point with a
    // zero coordinate counts as none.
    void SetAnchor(int x, int y);
    // Moves the dialog to its place; UI thread.
    void Place(wxDialog& dialog) const;
    // The parent for dialogs and message boxes: the overlay while there is one, else
    // the loading window, else nullptr. UI thread.
    wxWindow* Parent() const;
    // Moves the dialog, shown at frame on the screen (its window manager's frame
    // included), off the rectangles it covers, to the nearest place on its
    // display; it stays where it is when it covers none. UI thread.
    void PlaceApart(wxDialog& dialog, const wxRect& frame, const std::vector<wxRect>& others) const;

    // Where a window at frame goes within area so that it covers others least
    // (none wherever there is room), and among such places the nearest: where
    // it is, or beside one of them, a gap away, keeping the other coordinate.
    static wxPoint ApartFrom(const wxRect& frame, const std::vector<wxRect>& others, const wxRect& area);
    // The gap left between a window moved apart and the one it is moved off.
    static constexpr int kGap = 8;

private:
    const ClientLinkView& link;
    std::atomic<int32_t> anchorX{0};
    std::atomic<int32_t> anchorY{0};
};

}  // namespace kv
