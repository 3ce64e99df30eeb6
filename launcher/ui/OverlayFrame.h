#pragma once
#include <functional>
#include <vector>

#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/image.h>

namespace kv {

// The loading window's companion: a borderless frame with per-pixel transparency,
// floating on the window without a taskbar entry, that shows the skin's overlay
// images (the shadow strips and the overlay list) around and over the window. It
// exists only where the window manager composites; presses on its visible parts are
// handed to the window (in the window's coordinates), and its transparent parts let
// presses through (its shape is its visible pixels).
class OverlayFrame : public wxFrame {
public:
    // One image of the picture, at its position in overlay coordinates.
    struct Layer {
        wxImage image;
        wxPoint position;
    };

    // What a press on the overlay becomes: the same event, positioned in the owner's
    // client coordinates and sent from the owner.
    using PressHandler = std::function<void(wxMouseEvent& press)>;

    // Whether an overlay can be made over owner: its screen must composite.
    static bool Possible(wxWindow* owner);
    // Makes the frame hidden over owner with the given size and picture; nullptr when
    // the window manager does not composite or the frame cannot be made. The owner
    // destroys the frame before it goes.
    static OverlayFrame* Create(wxWindow* owner, const wxSize& size, const wxImage& picture, PressHandler onPress);

    // The smallest rectangle, in window coordinates, that holds the window's own area
    // (0, 0, windowSize) and every overlay image's rectangle.
    static wxRect Bounds(const wxSize& windowSize, const std::vector<wxRect>& imageRects);
    // A fully transparent picture of that size with every layer blended on in order
    // (source-over with each image's own alpha).
    static wxImage ComposePicture(const wxSize& size, const std::vector<Layer>& layers);
    // Blends image onto target at position, source over, clipped to the target.
    static void BlendImage(wxImage& target, const wxImage& image, const wxPoint& position);

    const wxBitmap& Picture() const { return bitmap; }
    // The picture goes while the frame is hidden for long, and comes again (of the
    // same size: the shape stays) before it is shown.
    void ReleasePicture() { bitmap = wxBitmap(); }
    void SetPicture(const wxImage& picture);

private:
    OverlayFrame(wxWindow* owner, PressHandler onPress);
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);

    wxWindow* owner;
    PressHandler onPress;
    wxBitmap bitmap;
};

}  // namespace kv
