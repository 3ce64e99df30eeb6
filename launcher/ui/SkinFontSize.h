#pragma once
#include <functional>
#include <optional>

#include <wx/font.h>
#include <wx/string.h>

namespace kv {

// The skin font at a pixel height. The UI library's own pixel-size search
// measures text at half a dozen point sizes, and each new size costs the font
// system a load and a shaping before the window can show; starting from an
// estimate, the same size is found with two measurements.
class SkinFontSize {
public:
    // The character height in pixels of the font at a whole point size.
    using HeightAt = std::function<int(int points)>;

    // The face at the largest whole point size whose character height on the
    // screen is at most pixels: the size the UI library's pixel-size search
    // settles on.
    static wxFont FontAt(const wxString& face, int pixels, double dpi);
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
