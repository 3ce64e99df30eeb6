#include "launcher/ui/SkinFontSize.h"

#include <algorithm>
#include <cmath>

#include <wx/dcscreen.h>

namespace kv {

wxFont SkinFontSize::FontAt(const wxString& face, int pixels, double dpi) {
    wxFont font(wxFontInfo(Estimate(pixels, dpi)).FaceName(face).Light());
    if (!font.IsOk())
        return font;
    // Measured where the UI library's search measures, so that both agree.
    wxScreenDC dc;
    const std::optional<int> points = LargestFitting(pixels, dpi, [&](int size) {
        font.SetPointSize(size);
        dc.SetFont(font);
        return dc.GetCharHeight();
    });
    if (!points)
        return wxFont(wxFontInfo(wxSize(0, pixels)).FaceName(face).Light());
    font.SetPointSize(*points);
    return font;
}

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
    return std::max(1, static_cast<int>(std::floor(pixels * 72.0 / (dpi * 1.3))));
}

}  // namespace kv
