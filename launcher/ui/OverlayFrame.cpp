/*
 * Makes a borderless, shaped frame with per-pixel alpha that floats on an owner window and paints
 * one precomposed picture. Bounds gives the rectangle that holds the window and every overlay
 * image, ComposePicture blends the layers in order onto full transparency through BlendImage, and
 * Create draws the result and cuts the frame's shape from its alpha. The bitmap is the only
 * drawing state: SetPicture replaces it and OnPaint copies it as it is.
 */
#include "launcher/ui/OverlayFrame.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/region.h>

namespace kv {

OverlayFrame::OverlayFrame(wxWindow* owner, PressHandler onPress) : owner(owner), onPress(std::move(onPress)) {}

bool OverlayFrame::Possible(wxWindow* owner) {
    // Per-pixel alpha needs a compositing window manager (a property of the screen,
    // asked through the existing window); without one the window goes without overlay.
    return owner != nullptr && owner->IsTransparentBackgroundSupported();
}

// Compositing is checked first, so without it no frame object is made at all.
OverlayFrame* OverlayFrame::Create(wxWindow* owner, const wxSize& size, const wxImage& picture, PressHandler onPress) {
    if (!Possible(owner))
        return nullptr;
    auto* frame = new OverlayFrame(owner, std::move(onPress));
    // The transparent background style must be set before the frame exists.
    frame->SetBackgroundStyle(wxBG_STYLE_TRANSPARENT);
    const long style = wxBORDER_NONE | wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR | wxFRAME_SHAPED;
    // The private constructor makes no native window; this call does, and on failure the object is
    // deleted here, as nothing else holds it yet.
    if (!frame->wxFrame::Create(owner, wxID_ANY, wxEmptyString, wxDefaultPosition, size, style, "frame")) {
        delete frame;
        return nullptr;
    }
    frame->SetSize(size);
    frame->SetPicture(picture);
    // Only the visible pixels belong to the frame, so presses elsewhere reach the window.
    wxImage shapeSource = picture.Copy();
    // The shape comes from a copy so the picture keeps its alpha; threshold 1 masks only fully
    // transparent pixels. A picture without alpha gets no shape, so its whole rectangle takes
    // presses.
    if (shapeSource.HasAlpha() && shapeSource.ConvertAlphaToMask(1)) {
        const wxBitmap shapeBitmap(shapeSource);
        frame->SetShape(wxRegion(shapeBitmap));
    }
    frame->Bind(wxEVT_PAINT, &OverlayFrame::OnPaint, frame);
    frame->Bind(wxEVT_LEFT_DOWN, &OverlayFrame::OnMouse, frame);
    return frame;
}

// 64-bit sums keep x + width from overflowing. Example: a 400x300 window and a 420x40 image at
// (-10, -10) give left -10, top -10, right 410, bottom 300, so the rectangle (-10, -10, 420, 310).
wxRect OverlayFrame::Bounds(const wxSize& windowSize, const std::vector<wxRect>& imageRects) {
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = windowSize.GetWidth();
    int64_t bottom = windowSize.GetHeight();
    for (const wxRect& rect : imageRects) {
        left = std::min<int64_t>(left, rect.x);
        top = std::min<int64_t>(top, rect.y);
        right = std::max<int64_t>(right, static_cast<int64_t>(rect.x) + rect.width);
        bottom = std::max<int64_t>(bottom, static_cast<int64_t>(rect.y) + rect.height);
    }
    return wxRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                  static_cast<int>(bottom - top));
}

wxImage OverlayFrame::ComposePicture(const wxSize& size, const std::vector<Layer>& layers) {
    wxImage picture(size, true);
    // InitAlpha leaves an image without a mask opaque, so the alpha is zeroed before the layers go
    // on; the colours start black.
    picture.InitAlpha();
    std::fill_n(picture.GetAlpha(), static_cast<size_t>(size.GetWidth()) * size.GetHeight(), 0);
    for (const Layer& layer : layers)
        BlendImage(picture, layer.image, layer.position);
    return picture;
}

void OverlayFrame::BlendImage(wxImage& target, const wxImage& image, const wxPoint& position) {
    if (!image.IsOk() || !target.IsOk())
        return;
    // Only the overlap of image and target is visited; with none, the loops do not run. An image
    // without alpha counts as opaque.
    const int x0 = std::max(0, position.x);
    const int y0 = std::max(0, position.y);
    const int x1 = std::min(target.GetWidth(), position.x + image.GetWidth());
    const int y1 = std::min(target.GetHeight(), position.y + image.GetHeight());
    unsigned char* targetRgb = target.GetData();
    unsigned char* targetAlpha = target.GetAlpha();
    const unsigned char* sourceRgb = image.GetData();
    const unsigned char* sourceAlpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const size_t s = static_cast<size_t>(y - position.y) * image.GetWidth() + (x - position.x);
            const size_t t = static_cast<size_t>(y) * target.GetWidth() + x;
            const unsigned sa = sourceAlpha ? sourceAlpha[s] : 255;
            const unsigned ta = targetAlpha[t];
            // Source over, in straight (not premultiplied) alpha.
            const unsigned outA255 = sa * 255 + ta * (255 - sa);
            for (int c = 0; c < 3; ++c) {
                const unsigned src = sourceRgb[s * 3 + c];
                const unsigned dst = targetRgb[t * 3 + c];
                const unsigned numerator = src * sa * 255 + dst * ta * (255 - sa);
                targetRgb[t * 3 + c] = outA255 ? static_cast<unsigned char>((numerator + outA255 / 2) / outA255) : 0;
            }
            targetAlpha[t] = static_cast<unsigned char>((outA255 + 127) / 255);
        }
    }
}

void OverlayFrame::SetPicture(const wxImage& picture) {
    bitmap = wxBitmap(picture);
    Refresh(false);
}

void OverlayFrame::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (!gc || !bitmap.IsOk())
        return;
    // SOURCE writes the bitmap's alpha as it is instead of blending it over the frame's old
    // content, so transparent parts stay transparent.
    gc->SetCompositionMode(wxCOMPOSITION_SOURCE);
    gc->DrawBitmap(bitmap, 0, 0, bitmap.GetWidth(), bitmap.GetHeight());
}

void OverlayFrame::OnMouse(wxMouseEvent& event) {
    if (owner && onPress) {
        wxMouseEvent copy(event);
        // The position goes through screen coordinates, as the frame's and the owner's client
        // origins differ.
        const wxPoint screen = ClientToScreen(event.GetPosition());
        copy.SetPosition(owner->ScreenToClient(screen));
        copy.SetEventObject(owner);
        onPress(copy);
    }
    event.Skip();
}

}  // namespace kv
