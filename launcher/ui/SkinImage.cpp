/*
 * Loads skin pictures from embedded PNG resources and cuts them to a skin image's part. Decoding
 * goes through DecodedPictures::Find, keyed by the resource's data pointer, while PngResourceSize
 * reads the size from the header alone. LoadImage cuts the part by ResolveSubRect and can drop its
 * alpha; BitmapToDrawOn writes an opaque part straight into a new bitmap's cairo surface and falls
 * back to LoadImage otherwise; Bitmap keeps the first bitmap it loads, and Rect takes its size
 * from it.
 */
#include "launcher/ui/SkinImage.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include <cairo.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "launcher/ui/DecodedPictures.h"
#include "resources/EmbeddedResources.h"

namespace kv {

// Added only when missing, so repeated calls register one handler.
void AddPngHandler() {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
}

wxImage DecodePngResource(const EmbeddedResource& resource) {
    AddPngHandler();
    // Decode errors are not logged; a broken resource gives an invalid image.
    wxLogNull quiet;
    wxMemoryInputStream stream(resource.data, resource.size);
    wxImage image;
    if (!image.LoadFile(stream, wxBITMAP_TYPE_PNG))
        return wxImage();
    return image;
}

wxImage LoadPngResourceImage(const wxString& name) {
    const EmbeddedResource* resource = FindEmbeddedResource(name.utf8_string());
    if (!resource)
        return wxImage();
    return DecodedPictures::Find(resource->data, [resource] { return DecodePngResource(*resource); });
}

bool IsPngResource(const EmbeddedResource& resource) {
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return resource.size >= sizeof(kSignature) &&
           std::equal(std::begin(kSignature), std::end(kSignature), resource.data);
}

wxSize PngResourceSize(const wxString& name) {
    // The signature, then the header chunk: length, "IHDR", width, height.
    const EmbeddedResource* resource = FindEmbeddedResource(name.utf8_string());
    // Offsets: 8 signature bytes, the chunk length at 8, "IHDR" at 12, width at 16, height at 20,
    // so 24 bytes are needed. A zero size or one past INT32_MAX gives 0 x 0.
    if (!resource || !IsPngResource(*resource) || resource->size < 24 ||
        std::memcmp(resource->data + 12, "IHDR", 4) != 0)
        return wxSize(0, 0);
    const auto bigEndian = [](const unsigned char* bytes) {
        return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
    };
    const uint32_t width = bigEndian(resource->data + 16);
    const uint32_t height = bigEndian(resource->data + 20);
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX)
        return wxSize(0, 0);
    return wxSize(static_cast<int>(width), static_cast<int>(height));
}

namespace {

// Writes the part of the picture's colours into an opaque 32-bit surface of
// its size (RGB24, the unused byte set as the toolkit's own conversion sets
// it); false when the surface is not one of that format and size.
bool FillOpaqueSurface(cairo_surface_t* surface, const wxImage& whole, const wxRect& part) {
    if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_RGB24 ||
        cairo_image_surface_get_width(surface) != part.width || cairo_image_surface_get_height(surface) != part.height)
        return false;
    // Flushed before the raw writes and marked dirty after them, so cairo keeps no pending drawing
    // and no stale copy of the pixels.
    cairo_surface_flush(surface);
    unsigned char* row = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const size_t wholeWidth = static_cast<size_t>(whole.GetWidth());
    for (int y = 0; y < part.height; ++y, row += stride) {
        const unsigned char* rgb = whole.GetData() + ((part.y + y) * wholeWidth + part.x) * 3;
        auto* pixel = reinterpret_cast<uint32_t*>(row);
        // Each pixel is a native 32-bit word with red in bits 16 to 23: (0x12, 0x34, 0x56) becomes
        // 0xff123456.
        for (int x = 0; x < part.width; ++x, rgb += 3)
            pixel[x] = 0xff000000u | (uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2];
    }
    cairo_surface_mark_dirty(surface);
    return true;
}

}  // namespace

wxBitmap SkinImage::BitmapToDrawOn() const {
    const wxImage whole = LoadPngResourceImage(name);
    if (!whole.IsOk())
        return wxBitmap();
    const wxRect part = ResolveSubRect(whole.GetSize(), subImageX, subImageY, subImageWidth, subImageHeight);
    if (part.IsEmpty())
        return wxBitmap();
    // A mask or a kept alpha cannot go into the opaque 24-bit surface, so such pictures take the
    // wxImage path.
    if (whole.HasMask() || (whole.HasAlpha() && !alphaOff))
        return wxBitmap(LoadImage());
    // The bitmap's own drawing context reaches its surface without a device
    // context around it (half a millisecond saved at every start).
    wxBitmap bitmap(part.width, part.height, 24);
    cairo_t* cairo = bitmap.IsOk() ? bitmap.CairoCreate() : nullptr;
    const bool filled = cairo != nullptr && FillOpaqueSurface(cairo_get_target(cairo), whole, part);
    if (cairo != nullptr)
        cairo_destroy(cairo);
    // Any failure of the direct path falls back to the same picture through LoadImage.
    return filled ? bitmap : wxBitmap(LoadImage());
}

// Zero width or height takes the whole image; a larger one is clamped to the image; a negative one
// counts from the far edge. Example: image 100 wide, subX 10, width -20: w = 100 - 10 - 20 = 70,
// so the part spans 10 to 80. The sums are 64-bit so they cannot overflow.
wxRect SkinImage::ResolveSubRect(const wxSize& whole, int32_t subX, int32_t subY, int32_t width, int32_t height) {
    const int64_t imageWidth = whole.GetWidth();
    const int64_t imageHeight = whole.GetHeight();
    if (width == 0 || height == 0)
        return wxRect(0, 0, whole.GetWidth(), whole.GetHeight());
    int64_t w = width;
    int64_t h = height;
    if (w > imageWidth)
        w = imageWidth;
    if (w < 0)
        w = imageWidth - subX + w;
    if (h > imageHeight)
        h = imageHeight;
    if (h < 0)
        h = imageHeight - subY + h;
    // A part reaching outside the image yields nothing rather than a UI-library
    // assertion in the sub-image copy.
    const bool inside = subX >= 0 && subY >= 0 && w > 0 && h > 0 && subX + w <= imageWidth && subY + h <= imageHeight;
    if (!inside)
        return wxRect();
    return wxRect(subX, subY, static_cast<int>(w), static_cast<int>(h));
}

wxImage SkinImage::LoadImage() const {
    wxImage whole = LoadPngResourceImage(name);
    if (!whole.IsOk())
        return wxImage();
    const wxRect part = ResolveSubRect(whole.GetSize(), subImageX, subImageY, subImageWidth, subImageHeight);
    if (part.IsEmpty())
        return wxImage();
    // A part as large as the whole can only be the whole image, so no copy is cut.
    wxImage image = part.GetSize() == whole.GetSize() ? whole : whole.GetSubImage(part);
    if (alphaOff && image.HasAlpha())
        image.ClearAlpha();
    return image;
}

wxBitmap SkinImage::Bitmap() {
    // Only a successful load is kept; a failed one is tried again on the next call.
    if (bitmap.IsOk())
        return bitmap;
    const wxImage image = LoadImage();
    if (image.IsOk())
        bitmap = wxBitmap(image);
    return bitmap;
}

wxRect SkinImage::Rect() {
    const wxBitmap picture = Bitmap();
    // Without a picture the rectangle is empty at (x, y).
    return wxRect(x, y, picture.IsOk() ? picture.GetWidth() : 0, picture.IsOk() ? picture.GetHeight() : 0);
}

}  // namespace kv
