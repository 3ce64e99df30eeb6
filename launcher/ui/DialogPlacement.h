#pragma once
#include <atomic>
#include <cstdint>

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

private:
    const ClientLinkView& link;
    std::atomic<int32_t> anchorX{0};
    std::atomic<int32_t> anchorY{0};
};

}  // namespace kv
