/*
 * Finds the skin font's point size for a pixel height by measuring through pango directly.
 * RequestFor reads the face, the display's dpi (96 when unknown), the pixel height (at least 1)
 * and the toolkit's text resolution; Measure builds a private LineMeasurer and hands its heights
 * to LargestFitting; FontAt makes the light face at the found size, or at the pixel height when
 * none was found.
 */
#include "launcher/ui/SkinFontSize.h"

#include <algorithm>
#include <cmath>

#include <pango/pangocairo.h>
#include <wx/gdicmn.h>

#include "launcher/ui/SkinFontFile.h"
#include "libs/platform/ScreenTextDpi.h"

namespace kv {

namespace {

// A line of text in the face, measured as the UI library's cairo drawing
// contexts measure it: a pango layout at the toolkit's resolution.
class LineMeasurer {
public:
    // The 1x1 surface only gives cairo a context; a resolution of 0 or less keeps pango's default.
    // The weight is light as in SkinFace, so the font measured is the one drawn.
    LineMeasurer(const std::string& face, double resolution)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1)),
          cairo(cairo_create(surface)),
          description(pango_font_description_new()) {
        PangoContext* const context = pango_cairo_create_context(cairo);
        if (resolution > 0)
            pango_cairo_context_set_resolution(context, resolution);
        layout = pango_layout_new(context);
        g_object_unref(context);
        pango_font_description_set_family(description, face.c_str());
        pango_font_description_set_weight(description, PANGO_WEIGHT_LIGHT);
        pango_layout_set_text(layout, "g", 1);
    }
    ~LineMeasurer() {
        pango_font_description_free(description);
        g_object_unref(layout);
        cairo_destroy(cairo);
        cairo_surface_destroy(surface);
    }
    LineMeasurer(const LineMeasurer&) = delete;
    LineMeasurer& operator=(const LineMeasurer&) = delete;

    // The pixel height of the one-line layout at that size, which follows the font's line metrics.
    int HeightAt(int points) {
        pango_font_description_set_size(description, points * PANGO_SCALE);
        pango_layout_set_font_description(layout, description);
        int width = 0;
        int height = 0;
        pango_layout_get_pixel_size(layout, &width, &height);
        return height;
    }

private:
    cairo_surface_t* surface;
    cairo_t* cairo;
    PangoFontDescription* description;
    PangoLayout* layout = nullptr;
};

wxFontInfo SkinFace(wxFontInfo info, const std::string& face) {
    return info.FaceName(wxString::FromUTF8(face)).Light();
}

}  // namespace

SkinFontSize::Request SkinFontSize::RequestFor(const SkinFont& font) {
    Request request;
    request.face = font.face.utf8_string();
    const int ppi = wxGetDisplayPPI().GetHeight();
    request.dpi = ppi > 0 ? ppi : 96.0;
    request.pixels = std::max(1, SkinFontFile::CellHeightToPixels(font.size, request.dpi));
    request.resolution = ScreenTextDpi();
    return request;
}

std::optional<int> SkinFontSize::Measure(const Request& request) {
    LineMeasurer line(request.face, request.resolution);
    return LargestFitting(request.pixels, request.dpi, [&line](int points) { return line.HeightAt(points); });
}

wxFont SkinFontSize::FontAt(const Request& request, std::optional<int> points) {
    if (!points)
        return wxFont(SkinFace(wxFontInfo(wxSize(0, request.pixels)), request.face));
    return wxFont(SkinFace(wxFontInfo(*points), request.face));
}

// Example: 14 pixels at 96 dpi estimate 8 points; if 8 fits, 9, 10 and on are measured until one
// is too tall, at most four, and the last fitting size is returned; if 8 is too tall, 7 down to 4
// are tried, never below 1.
std::optional<int> SkinFontSize::LargestFitting(int pixels, double dpi, const HeightAt& heightAt) {
    int points = Estimate(pixels, dpi);
    if (heightAt(points) <= pixels) {
        for (int step = 0; step < kMaxSteps; ++step, ++points) {
            if (heightAt(points + 1) > pixels)
                return points;
        }
        return std::nullopt;
    }
    for (int step = 0; step < kMaxSteps && points > 1; ++step) {
        --points;
        if (heightAt(points) <= pixels)
            return points;
    }
    return std::nullopt;
}

int SkinFontSize::Estimate(int pixels, double dpi) {
    if (dpi <= 0)
        return 1;
    // pixels x 72 / dpi is the line height in points, and dividing by 1.3 gives the em size: 14
    // pixels at 96 dpi is 1008 / 124.8 = 8.07, so 8.
    return std::max(1, static_cast<int>(std::floor(pixels * 72.0 / (dpi * 1.3))));
}

}  // namespace kv
