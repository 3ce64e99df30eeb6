#pragma once
#include <cstdint>

#include <wx/bitmap.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/string.h>

namespace kv {

// A reference to an embedded PNG image, or to a part of one. The background and the
// button images use the plain form; the progress images and the images of the two
// image lists also carry a position (x, y), relative to the window's top-left corner.
struct SkinImage {
    wxString name;
    int32_t subImageX = 0;
    int32_t subImageY = 0;
    // 0 in either: the whole image; negative: counted from the far edge.
    int32_t subImageWidth = 0;
    int32_t subImageHeight = 0;
    bool alphaOff = false;
    wxBitmap bitmap;
    int32_t x = 0;
    int32_t y = 0;

    // The image as a bitmap, loaded on first use and then kept. Empty when the
    // resource is missing or the part lies outside the image; an empty result is not
    // kept, so the next call tries again. Needs the UI library's display.
    wxBitmap Bitmap();
    // The same picture as an image, loaded every time (no display needed).
    wxImage LoadImage() const;
    // The picture as a bitmap of its own to draw on, made every time. An
    // opaque one (alpha off, no mask) is written straight into the drawing
    // surface's pixel format in one pass: the plain conversion copies the
    // part out, makes an intermediate picture and converts it twice more when
    // first drawn on, milliseconds for the background.
    wxBitmap BitmapToDrawOn() const;
    // Where the image sits in window coordinates, with the size of its picture.
    wxRect Rect();

    // The part of an image of the given size that the sub-rectangle selects, after the
    // rules for 0, negative and too large sizes; an empty rectangle when it does not
    // lie wholly inside the image.
    static wxRect ResolveSubRect(const wxSize& whole, int32_t subX, int32_t subY, int32_t width, int32_t height);
};

struct EmbeddedResource;

// The whole PNG resource of that name (letter case ignored); an invalid image when
// there is none or it does not decode. Logs nothing.
wxImage LoadPngResourceImage(const wxString& name);
// Registers the UI library's PNG handler, once. Its list of handlers is not for
// two threads to change: the UI thread registers before any other decodes.
void AddPngHandler();
// The resource decoded as a PNG picture, each call anew; any thread once the UI
// library's PNG handler is there.
wxImage DecodePngResource(const EmbeddedResource& resource);
// Whether the resource's bytes start as a PNG file's.
bool IsPngResource(const EmbeddedResource& resource);
// The size the PNG resource of that name gives in its header, without decoding
// it; 0 x 0 when there is none or it is no PNG.
wxSize PngResourceSize(const wxString& name);

}  // namespace kv
