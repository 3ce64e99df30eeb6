#pragma once
#include <functional>
#include <optional>
#include <string>

#include <wx/font.h>

#include "launcher/ui/SkinFont.h"

namespace kv {

// The skin font at a pixel height. The UI library's own pixel-size search
// measures text at half a dozen point sizes, and each new size costs the font
// system a load and a shaping before the window can show; starting from an
// estimate, the same size is found with two measurements. They go through the
// font system directly, as the UI library's drawing contexts measure, so that
// they can be made on another thread while the toolkit builds the window.
class SkinFontSize {
public:
    // What decides the point size, read on the UI thread.
    struct Request {
        std::string face;
        int pixels = 0;
        // The display's, for the estimate.
        double dpi = 0;
        // The toolkit's resolution for text: how points become pixels.
        double resolution = 0;
        bool operator==(const Request&) const = default;
    };

    // The character height in pixels of the font at a whole point size.
    using HeightAt = std::function<int(int points)>;

    // UI thread: the request for the skin's font on this display.
    static Request RequestFor(const SkinFont& font);
    // Any thread: the largest whole point size whose character height is at
    // most the request's pixels (the size the UI library's pixel-size search
    // settles on); nothing when no size near the estimate fits.
    static std::optional<int> Measure(const Request& request);
    // UI thread: the face at the measured size; without one, the UI library's
    // own pixel-size search decides.
    static wxFont FontAt(const Request& request, std::optional<int> points);

    // The largest point size whose height is at most pixels, walking one size
    // at a time from the estimate; nothing when no size fits or the estimate
    // is more than a few sizes off.
    static std::optional<int> LargestFitting(int pixels, double dpi, const HeightAt& heightAt);
    // The point size a font whose lines are 1.3 em high (the skin font's)
    // needs for lines of that many pixels; at least 1.
    static int Estimate(int pixels, double dpi);

    // Sizes measured beyond the estimate before the walk gives up.
    static constexpr int kMaxSteps = 4;
};

}  // namespace kv
