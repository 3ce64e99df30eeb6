#include "launcher/ui/SkinImage.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include <wx/log.h>
#include <wx/mstream.h>

#include "launcher/ui/DecodedPictures.h"
#include "resources/EmbeddedResources.h"

namespace kv {

void AddPngHandler() {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
}

wxImage DecodePngResource(const EmbeddedResource& resource) {
    AddPngHandler();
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

wxBitmap LoadPngResource(const SkinImage& image) {
    wxImage whole = LoadPngResourceImage(image.name);
    return whole.IsOk() ? wxBitmap(whole) : wxBitmap();
}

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
    wxImage image = part.GetSize() == whole.GetSize() ? whole : whole.GetSubImage(part);
    if (alphaOff && image.HasAlpha())
        image.ClearAlpha();
    return image;
}

wxBitmap SkinImage::Bitmap() {
    if (bitmap.IsOk())
        return bitmap;
    const wxImage image = LoadImage();
    if (image.IsOk())
        bitmap = wxBitmap(image);
    return bitmap;
}

wxRect SkinImage::Rect() {
    const wxBitmap picture = Bitmap();
    return wxRect(x, y, picture.IsOk() ? picture.GetWidth() : 0, picture.IsOk() ? picture.GetHeight() : 0);
}

}  // namespace kv
